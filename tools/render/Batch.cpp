/*
 * Runs a list of jobs on worker threads while the calling thread does the bookkeeping. Each turn
 * of the main loop starts renders up to the limit, waits briefly for some to end, joins those and
 * reports the progress. A worker hands back only its job's index, through the locked list in
 * FinishedRenders. The loop ends when nothing is running and nothing more may start.
 */
#include "Batch.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace
{
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

// The renders that have ended on their threads, collected for the batch's thread to finish.
class FinishedRenders
{
public:
    void add(size_t index)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            indices.push_back(index);
        }
        // Notifying after the lock is gone spares the woken thread a wait for the mutex.
        signal.notify_one();
    }

    // Waits at most the given time for one to end; returns all that have.
    std::vector<size_t> takeWithin(std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate catches an index added before the wait began, and ignores false wake-ups.
        // After a timeout the result is empty.
        signal.wait_for(lock, timeout, [this] { return !indices.empty(); });
        return std::exchange(indices, {});
    }

private:
    std::mutex mutex;
    std::condition_variable signal;
    std::vector<size_t> indices;
};

struct RunningRender
{
    size_t index;
    std::unique_ptr<FileRender> render;
    std::thread thread;
};
} // namespace

void runBatch(std::vector<FileJob>& jobs, const RenderSettings& settings, int parallel,
              BatchObserver& observer, const std::atomic<bool>& stopRequested)
{
    FinishedRenders finished;
    std::vector<RunningRender> running;
    size_t next = 0;
    BatchProgress progress;
    progress.filesTotal = (int)jobs.size();
    double secondsFinished = 0.0; // audio of the files rendered or failed

    const auto finish = [&](FileJob& job)
    {
        // An interrupted file is neither counted nor reported, so filesDone can end below
        // filesTotal.
        if (job.status == FileJob::Status::interrupted)
            return;
        ++progress.filesDone;
        secondsFinished += job.audioSeconds();
        observer.fileFinished(job);
    };

    for (;;)
    {
        // A stop request only keeps new jobs from starting; the outer loop goes on until the
        // running ones have ended.
        while (!stopRequested.load() && (int)running.size() < parallel && next < jobs.size())
        {
            const auto index = next++;
            auto render = std::make_unique<FileRender>(jobs[index], settings);
            if (!render->open())
            {
                finish(jobs[index]);
                continue;
            }

            try
            {
                // The plain pointer stays valid when the unique_ptr moves into running, and when
                // running grows, because the FileRender itself does not move.
                auto* renderer = render.get();
                std::thread thread(
                    [renderer, index, &finished, &stopRequested]
                    {
                        renderer->run(stopRequested);
                        finished.add(index);
                    });
                running.push_back({index, std::move(render), std::move(thread)});
            }
            catch (const std::system_error& error)
            {
                jobs[index].status = FileJob::Status::failed;
                jobs[index].error = "INPUT '" + jobs[index].input.getFullPathName() +
                                    "' could not be rendered: no thread could be started (" + error.what() +
                                    ")";
                finish(jobs[index]);
            }
        }
        // This relies on parallel being at least 1; with 0 no job would start and the batch would
        // end here.
        if (running.empty())
            break;

        for (const auto index : finished.takeWithin(kProgressInterval))
        {
            const auto ended =
                std::find_if(running.begin(), running.end(),
                             [index](const RunningRender& render) { return render.index == index; });
            // After the join the worker no longer touches the job, so finish() can read it without
            // a lock.
            ended->thread.join();
            ended->render.reset(); // the processor goes on the thread that made it
            running.erase(ended);
            finish(jobs[index]);
        }

        // Finished files count with what they held, the others with what they promise. A running job
        // belongs to its thread but for the fields open() set.
        progress.audioSecondsDone = secondsFinished;
        // With 60 s finished, one file at 10 of 30 s and one of 20 s waiting, the sums are 70 s
        // done of 110 s.
        progress.audioSecondsTotal = secondsFinished;
        for (auto index = next; index < jobs.size(); ++index)
            progress.audioSecondsTotal += jobs[index].expectedSeconds;
        for (const auto& render : running)
        {
            const auto& job = jobs[render.index];
            const auto done = (double)render.render->getFramesDone() / job.sampleRate;
            progress.audioSecondsDone += done;
            // The larger value keeps the total from falling below what is done when a file holds
            // more than expected.
            progress.audioSecondsTotal += std::max(done, job.expectedSeconds);
        }
        observer.progressChanged(progress);
    }
}
