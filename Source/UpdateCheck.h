#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

// What one update check found: whether a newer release exists, and its version text.
struct UpdateCheckResult
{
    bool available = false;
    juce::String version;
};

// One running background check. Destroying it abandons the check promptly: the callback is never called
// afterwards.
class UpdateCheckJob
{
public:
    struct Shared;
    explicit UpdateCheckJob(std::shared_ptr<Shared> sharedState);
    ~UpdateCheckJob();

    UpdateCheckJob(const UpdateCheckJob&) = delete;
    UpdateCheckJob& operator=(const UpdateCheckJob&) = delete;

private:
    std::shared_ptr<Shared> shared;
};

// Starts one background check that asks the update servers in order and, unless the job has been destroyed
// first, calls onResult on the message thread.
std::unique_ptr<UpdateCheckJob> startUpdateCheck(std::function<void(const UpdateCheckResult&)> onResult);

// The page where users download the latest release.
juce::URL getDownloadPageUrl();
