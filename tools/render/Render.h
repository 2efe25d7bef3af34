#pragma once

#include "AudioInput.h"
#include "CommandLine.h"
#include "Loudness.h"
#include "OutputFile.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

// What every file is rendered with.
struct RenderSettings
{
    int presetIndex = -1; // none
    std::vector<ParameterSetting> parameters;
    int blockSize = RenderOptions::kDefaultBlockSize;
    bool measureLoudness = false;
};

// One file to render and, once it has been, what came of it.
struct FileJob
{
    enum class Status
    {
        pending,
        rendered,
        failed,
        interrupted
    };

    juce::File input;
    juce::File output;
    double expectedSeconds = 0.0; // the input's length as far as it is known, for progress displays

    Status status = Status::pending;
    juce::String error; // one line that names the file, when it failed
    int numChannels = 0;
    double sampleRate = 0.0;
    juce::int64 numFrames = 0;     // rendered and written
    double renderSeconds = 0.0;    // reading, processing and writing
    double processorSeconds = 0.0; // inside processBlock only
    LoudnessFigures inputLoudness; // with RenderSettings::measureLoudness
    LoudnessFigures outputLoudness;

    double audioSeconds() const { return sampleRate > 0.0 ? (double)numFrames / sampleRate : 0.0; }
};

// One file's render, used as a host uses a processor. open() runs on the message thread: it opens the
// input and the output's temporary file and creates and prepares a processor of the file's own. run()
// then feeds the input through it, in consecutive blocks of the block size (the last one shorter), each
// with an empty MidiBuffer, on one other thread, measures the loudness of what goes in and comes out,
// and commits the output. The render is destroyed on the message thread again. Results go into the job.
class FileRender
{
public:
    FileRender(FileJob& job, const RenderSettings& settings);
    ~FileRender();

    // False when the job failed already, with job.error set.
    bool open();
    // Ends early, leaving OUTPUT as it was, when stopRequested becomes true.
    void run(const std::atomic<bool>& stopRequested);

    // Frames rendered so far; for progress displays on other threads.
    juce::int64 getFramesDone() const { return framesDone.load(std::memory_order_relaxed); }

private:
    void fail(const juce::String& error);

    FileJob& job;
    const RenderSettings& settings;
    std::unique_ptr<juce::AudioProcessor> processor;
    std::unique_ptr<AudioInput> input;
    std::unique_ptr<OutputFile> output;
    std::unique_ptr<LoudnessMeter> loudness;
    juce::AudioBuffer<float> buffer;
    juce::AudioBuffer<float> unprocessed; // each block as read, for the loudness of the input
    std::atomic<juce::int64> framesDone{0};

    JUCE_DECLARE_NON_COPYABLE(FileRender)
};
