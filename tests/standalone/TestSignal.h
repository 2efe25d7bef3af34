#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A deterministic stereo signal for level comparisons, repeating every second: drum-like bursts near full
// scale, a quiet tone at −30 dBFS, a loud tone at −4 dBFS and noise at −18 dBFS, with different pitches
// left and right so that swapped channels show.
juce::AudioBuffer<float> makeTestSignal(int numSamples, double sampleRate);
