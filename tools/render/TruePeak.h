#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// The highest level between the samples as well as at them: the stream is interpolated to four times its
// rate below 96 kHz and to twice it below 192 kHz (ITU-R BS.1770-4 Annex 2) by a polyphase filter of 12
// taps a phase, and the peak of every interpolated sample is kept. On processors with AVX2 and FMA the
// filter runs eight outputs an instruction, elsewhere four; stretches too quiet to raise the peak so far
// are not filtered at all.
class TruePeakMeter
{
public:
    TruePeakMeter(int numChannels, double sampleRate, int maximumBlockSize);

    void add(const juce::AudioBuffer<float>& block, int numFrames);
    // The highest magnitude so far of the samples, and of the samples and the interpolated ones.
    struct Peaks
    {
        float sample;
        float truePeak;
    };
    Peaks peaks();

    // Interpolation factor and filter, for the tests.
    int getFactor() const { return factor; }
    static constexpr int kTaps = 12;

private:
    int factor;
    std::vector<float> coefficients; // phase after phase, kTaps each, oldest sample first
    // Per channel: the last kTaps - 1 samples already filtered, then those not yet filtered.
    std::vector<std::vector<float>> history;
    int pending = 0;
    float highest = 0.0f; // of the interpolated samples
    float highestSample = 0.0f;
    float gainBound = 0.0f; // the largest sum of a phase's coefficient magnitudes
    bool useAvx2;
};
