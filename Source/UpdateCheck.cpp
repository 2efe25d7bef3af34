#include "UpdateCheck.h"

struct UpdateCheckJob::Shared
{
    std::function<void(const UpdateCheckResult&)> onResult;
};

UpdateCheckJob::UpdateCheckJob(std::shared_ptr<Shared> sharedState) : shared(std::move(sharedState)) {}

UpdateCheckJob::~UpdateCheckJob() = default;

std::unique_ptr<UpdateCheckJob> startUpdateCheck(std::function<void(const UpdateCheckResult&)> onResult)
{
    auto state = std::make_shared<UpdateCheckJob::Shared>();
    state->onResult = std::move(onResult);
    return std::make_unique<UpdateCheckJob>(std::move(state));
}

juce::URL getDownloadPageUrl()
{
    return juce::URL("https://vazazoru.audio/downloads/zororeva-vevu");
}
