#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Compares a recording made through JACK with a reference render by level: the recording is first aligned
// to the reference (JACK puts whole cycles between clients), then both are measured in short windows.
struct LevelComparison
{
    int lag = 0;                       // samples by which the recording trails the reference
    int windowsCompared = 0;           // windows in which the reference is above the floor
    float largestDeviationDb = 0;      // largest |recording − reference| level over those windows, dB
    float meanDeviationDb = 0;         // mean of the same, dB
    float largestSampleDifference = 0; // after alignment, for information
};

struct LevelComparisonSettings
{
    int maximumLag = 4096;   // samples
    int windowLength = 2400; // samples (50 ms at 48 kHz)
    float floorDb = -50.0f;  // windows quieter than this in the reference are skipped
};

// windowsCompared is 0 when the two cannot be compared (different channel counts, too short).
LevelComparison compareLevels(const juce::AudioBuffer<float>& recording,
                              const juce::AudioBuffer<float>& reference,
                              const LevelComparisonSettings& settings);
