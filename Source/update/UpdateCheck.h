#pragma once

#include "update/UpdateServers.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <optional>

namespace zoro
{
// What one update check found: whether the service offers a newer release, and its version text.
struct UpdateCheckResult
{
    bool available = false;
    juce::String version;
};

namespace UpdateCheck
{
inline constexpr int kConnectionTimeoutMs = 3000;
// For a whole request, connection and reply together: a server that keeps sending slowly is cut off here.
inline constexpr int kRequestDeadlineMs = 10000;
// The service answers with a small JSON object; a longer reply is treated as not being one.
inline constexpr int kMaxReplyBytes = 64 * 1024;
// The JSON parser recurses once per level, so deeper replies are refused before they can exhaust the stack.
inline constexpr int kMaxReplyNesting = 32;

// The request to one server: base + "/api/updates/latest" with slug, platform, channel and version.
juce::URL makeRequestUrl(const juce::String& serverBase);

// The text of a reply body, or nothing when its bytes are not well-formed UTF-8 (JUCE's text handling runs
// past the end of such bytes) or hold a NUL character (JUCE's text ends there, while its JSON reader reads
// on past it), which counts as not being a JSON object.
std::optional<juce::String> readReplyText(const void* data, std::size_t size);

// The result a reply body gives, or nothing when it is not a JSON object (the next server is then asked).
std::optional<UpdateCheckResult> readReply(const juce::String& body);
} // namespace UpdateCheck

// One running background check. Destroy it on the message thread: that cancels the request in flight without
// waiting for it, and the callback is never called afterwards.
class UpdateCheckJob
{
public:
    struct State;
    explicit UpdateCheckJob(std::shared_ptr<State> stateToShare);
    ~UpdateCheckJob();

    UpdateCheckJob(const UpdateCheckJob&) = delete;
    UpdateCheckJob& operator=(const UpdateCheckJob&) = delete;

private:
    std::shared_ptr<State> state;
};

// Starts one background check that asks the servers in order until one answers with a JSON object and then,
// unless the job has been destroyed, calls onResult once on the message thread (with nothing available when
// every server failed). Call on the message thread; the first form asks UpdateServers::getUpdateServers().
std::unique_ptr<UpdateCheckJob> startUpdateCheck(std::function<void(const UpdateCheckResult&)> onResult);
std::unique_ptr<UpdateCheckJob> startUpdateCheck(juce::StringArray servers,
                                                 std::function<void(const UpdateCheckResult&)> onResult);
} // namespace zoro
