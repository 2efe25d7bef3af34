#pragma once

#include "Render.h"

#include <atomic>
#include <vector>

// How far a batch has come, as a display shows it.
struct BatchProgress
{
    int filesDone = 0; // rendered or failed
    int filesTotal = 0;
    double audioSecondsDone = 0.0;
    double audioSecondsTotal = 0.0; // as far as the inputs' lengths are known
};

// What a batch tells the person watching it, always on the thread that runs the batch.
class BatchObserver
{
public:
    virtual ~BatchObserver() = default;
    // A file was rendered, or failed.
    virtual void fileFinished(const FileJob& job) = 0;
    // About ten times a second while files are rendered, and after each one.
    virtual void progressChanged(const BatchProgress& progress) = 0;
};

// Renders every job, up to `parallel` at once, each by a FileRender of its own on a thread of its own.
// This thread is the message thread of them all: it sets each render up, finishes it and tells the
// observer. Returns when every job is done or, once a stop is requested, when the renders under way
// have stopped; the jobs not started stay pending.
void runBatch(std::vector<FileJob>& jobs, const RenderSettings& settings, int parallel,
              BatchObserver& observer, const std::atomic<bool>& stopRequested);
