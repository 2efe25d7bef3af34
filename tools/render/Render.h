#pragma once

#include "AudioInput.h"
#include "OutputFile.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

struct RenderResult
{
    enum class Outcome
    {
        finished,
        failed,
        interrupted
    };

    Outcome outcome = Outcome::finished;
    juce::String error;
    juce::int64 numFrames = 0;     // rendered and written
    double totalSeconds = 0.0;     // reading, processing and writing
    double processorSeconds = 0.0; // inside processBlock only
};

// Feeds the whole input through the prepared processor in consecutive blocks of blockSize samples (the
// last one shorter), each with an empty MidiBuffer, and writes every processed block to output. Stops
// early, without committing anything, when stopRequested becomes true. inputFile names the input in
// messages.
RenderResult renderAudio(juce::AudioProcessor& processor, AudioInput& input, const juce::File& inputFile,
                         OutputFile& output, int blockSize, bool showProgress,
                         const std::atomic<bool>& stopRequested);
