#include "update/UpdateCheck.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace zoro
{
// Shared by a job and its worker; all but `onResult` and `abandoned` are guarded by the watchdog's mutex.
struct UpdateCheckJob::State
{
    explicit State(std::function<void(const UpdateCheckResult&)> callback) : onResult(std::move(callback)) {}

    const std::function<void(const UpdateCheckResult&)> onResult;
    std::atomic<bool> abandoned{false};

    juce::WebInputStream* stream = nullptr; // the worker's stream while it is being fetched
    std::chrono::steady_clock::time_point deadline;
    bool cancelling = false; // the watchdog is inside stream->cancel(): the stream must stay alive
    bool cancelled = false;
};

namespace
{
using State = UpdateCheckJob::State;
using Clock = std::chrono::steady_clock;

// How long shutting down waits for running workers: longer than any request can take once cancelled.
constexpr auto kFinishWait = std::chrono::milliseconds(UpdateCheck::kRequestDeadlineMs + 5000);

// Cancels each request that passes its deadline or whose job is destroyed, and counts the running workers so
// that shutting down can wait for them: a thread still running our code once JUCE has shut down or the
// library is unloaded would crash the host. Cancelling can block (curl waits for a name lookup in progress),
// so it happens on this watchdog's own thread, outside its lock, and never on the message thread.
class RequestWatchdog
{
public:
    static RequestWatchdog& getInstance()
    {
        static RequestWatchdog instance;
        return instance;
    }

    ~RequestWatchdog()
    {
        finishWorkers();

        {
            const std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
            changed.notify_all();
        }

        thread.join();
    }

    // Cancels every request and waits for the running workers to end; no request starts and nothing is posted
    // meanwhile.
    void finishWorkers()
    {
        std::unique_lock<std::mutex> lock(mutex);
        ++finishing;
        changed.notify_all();
        workersDone.wait_for(lock, kFinishWait, [this] { return runningWorkers == 0; });
        --finishing;
    }

    RequestWatchdog(const RequestWatchdog&) = delete;
    RequestWatchdog& operator=(const RequestWatchdog&) = delete;

    bool beginWorker()
    {
        const std::lock_guard<std::mutex> lock(mutex);

        if (stopping || finishing > 0)
            return false;

        ++runningWorkers;
        return true;
    }

    void endWorker()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        --runningWorkers;
        workersDone.notify_all();
    }

    // Registers the stream a worker is about to open; false when its job is gone or workers are being
    // finished.
    bool watch(State& state, juce::WebInputStream& stream)
    {
        const std::lock_guard<std::mutex> lock(mutex);

        if (stopping || finishing > 0 || state.abandoned)
            return false;

        state.stream = &stream;
        state.deadline = Clock::now() + std::chrono::milliseconds(UpdateCheck::kRequestDeadlineMs);
        state.cancelled = false;
        watched.push_back(&state);
        changed.notify_all();
        return true;
    }

    // Hands the stream back to its worker alone, once any cancel in progress has returned. Returns whether
    // the stream was cancelled.
    bool unwatch(State& state)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return !state.cancelling; });
        watched.erase(std::remove(watched.begin(), watched.end(), &state), watched.end());
        state.stream = nullptr;
        return state.cancelled;
    }

    void abandon(State& state)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        state.abandoned = true;
        changed.notify_all();
    }

    // Posting under the lock means that once abandon() has returned, nothing more is posted for that job.
    void post(const std::shared_ptr<State>& state, const UpdateCheckResult& result)
    {
        const std::lock_guard<std::mutex> lock(mutex);

        if (stopping || finishing > 0 || state->abandoned)
            return;

        juce::MessageManager::callAsync(
            [state, result]
            {
                if (!state->abandoned)
                    state->onResult(result);
            });
    }

private:
    RequestWatchdog() = default;

    State* findRequestToCancel(Clock::time_point now) const
    {
        for (auto* state : watched)
            if (!state->cancelled && !state->cancelling &&
                (stopping || finishing > 0 || state->abandoned || state->deadline <= now))
                return state;

        return nullptr;
    }

    Clock::time_point nextDeadline() const
    {
        auto next = Clock::time_point::max();

        for (auto* state : watched)
            if (!state->cancelled)
                next = std::min(next, state->deadline);

        return next;
    }

    void run()
    {
        std::unique_lock<std::mutex> lock(mutex);

        for (;;)
        {
            if (auto* state = findRequestToCancel(Clock::now()))
            {
                state->cancelling = true;
                auto* stream = state->stream;
                lock.unlock();
                stream->cancel();
                lock.lock();
                state->cancelling = false;
                state->cancelled = true;
                changed.notify_all();
                continue;
            }

            if (stopping)
                return;

            const auto next = nextDeadline();

            if (next == Clock::time_point::max())
                changed.wait(lock);
            else
                changed.wait_until(lock, next);
        }
    }

    std::mutex mutex;
    std::condition_variable changed; // a request watched, abandoned, cancelled or unwatched, or stopping
    std::condition_variable workersDone;
    std::vector<State*> watched;
    int runningWorkers = 0;
    int finishing = 0; // finishWorkers() calls in progress
    bool stopping = false;
    std::thread thread{[this] { run(); }}; // last: starts once the members above exist
};

// Deleted by JUCE when it shuts down (the last plug-in instance has gone, or the application quits), which is
// before the library can be unloaded and before the statics the workers use are destroyed.
class WorkerShutdownHook final : public juce::DeletedAtShutdown
{
public:
    // Message thread only, like JUCE's own shutdown.
    static void ensureExists()
    {
        if (current == nullptr)
            current = new WorkerShutdownHook();
    }

    ~WorkerShutdownHook() override
    {
        current = nullptr;
        RequestWatchdog::getInstance().finishWorkers();
    }

private:
    WorkerShutdownHook() = default;

    static inline WorkerShutdownHook* current = nullptr;
};

// The reply body of one server, or nothing when it could not be fetched whole within the deadline and size
// limit. This is the stream URL::createInputStream makes for a GET with the parameters in the address
// (connection timeout, the default five redirects, no extra headers), built here so that the watchdog holds
// it from the start and can cancel the connection phase too.
std::optional<juce::String> fetchReply(State& state, const juce::URL& url)
{
    auto& watchdog = RequestWatchdog::getInstance();
    juce::WebInputStream stream(url, false);
    stream.withConnectionTimeout(UpdateCheck::kConnectionTimeoutMs);

    if (!watchdog.watch(state, stream))
        return std::nullopt;

    juce::MemoryOutputStream body;
    const auto connected = stream.connect(nullptr);

    if (connected)
        body.writeFromInputStream(stream, UpdateCheck::kMaxReplyBytes + 1);

    const auto cancelled = watchdog.unwatch(state);

    if (!connected || cancelled || stream.isError() ||
        body.getDataSize() > (size_t)UpdateCheck::kMaxReplyBytes)
        return std::nullopt;

    return UpdateCheck::readReplyText(body.getData(), body.getDataSize());
}

UpdateCheckResult askServers(State& state, const juce::StringArray& servers)
{
    for (const auto& server : servers)
    {
        if (state.abandoned)
            break;

        if (const auto body = fetchReply(state, UpdateCheck::makeRequestUrl(server)))
            if (const auto result = UpdateCheck::readReply(*body))
                return *result;
    }

    return {};
}
} // namespace

UpdateCheckJob::UpdateCheckJob(std::shared_ptr<State> stateToShare) : state(std::move(stateToShare)) {}

UpdateCheckJob::~UpdateCheckJob()
{
    RequestWatchdog::getInstance().abandon(*state);
}

std::unique_ptr<UpdateCheckJob> startUpdateCheck(std::function<void(const UpdateCheckResult&)> onResult)
{
    return startUpdateCheck(UpdateServers::getUpdateServers(), std::move(onResult));
}

std::unique_ptr<UpdateCheckJob> startUpdateCheck(juce::StringArray servers,
                                                 std::function<void(const UpdateCheckResult&)> onResult)
{
    auto state = std::make_shared<State>(std::move(onResult));
    auto& watchdog = RequestWatchdog::getInstance();
    WorkerShutdownHook::ensureExists();

    if (watchdog.beginWorker())
    {
        // juce::Thread::launch still holds the new thread's start lock when the thread begins to run, and a
        // thread that ended first would delete that lock under it: the worker waits until launch returned.
        auto launched = std::make_shared<juce::WaitableEvent>();
        auto work = [state, servers = std::move(servers), launched]() mutable
        {
            launched->wait();
            auto& dog = RequestWatchdog::getInstance();
            dog.post(state, askServers(*state, servers));

            // Released before the count lets a shutdown go on; what remains is returning through
            // juce::Thread.
            state.reset();
            servers.clear();
            dog.endWorker();
        };

        const bool started = juce::Thread::launch(juce::Thread::Priority::low, std::move(work));
        launched->signal();
        if (!started)
            watchdog.endWorker();
    }

    return std::make_unique<UpdateCheckJob>(std::move(state));
}
} // namespace zoro
