#pragma once

#include "AudioFiles.h"

// One take through another JACK client: the probe registers a JACK client of its own, connects its outputs
// to the target's inputs in_1, in_2 … and the target's outputs out_1, out_2 … to its own inputs, then plays
// the input once while recording. Recording starts in the JACK cycle in which playback starts, so the
// recording lags the input by the target's processing plus the cycles JACK puts between the two clients.
struct TakeResult
{
    AudioFile recording; // the input's length plus the tail
    int xruns = 0;       // JACK cycles missed during the take: the recording may have gaps
    juce::String error;  // empty when the take was made
};

TakeResult playAndRecord(const AudioFile& input, const juce::String& targetClient, double tailSeconds,
                         double timeoutSeconds);
