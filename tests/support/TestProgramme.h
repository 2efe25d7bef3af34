#pragma once

#include "SampleBuffer.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

// Programme material and buffer comparisons shared by the chain's and the processor's tests, written over
// the buffer type (SampleBuffer or juce::AudioBuffer<float>) so that the chain's tests need no JUCE.
namespace zoro::test
{
// Deterministic programme material: two detuned tones, a bass line and noise bursts, per channel.
inline std::vector<float> makeProgramme(int numSamples, double sampleRate, int channel, float level = 0.5f)
{
    std::vector<float> samples((std::size_t)numSamples);
    std::uint32_t seed = 0x9e3779b9u + (std::uint32_t)channel * 7919u;
    for (int n = 0; n < numSamples; ++n)
    {
        seed = seed * 1664525u + 1013904223u;
        const double noise = ((double)(seed >> 8) / 8388608.0) - 1.0;
        const double t = n / sampleRate;
        const double burst = std::fmod(t, 0.25) < 0.03 ? 1.0 : 0.0;
        const double value = 0.45 * std::sin(2.0 * kPi * (220.0 + 3.0 * channel) * t) +
                             0.35 * std::sin(2.0 * kPi * 55.0 * t) + 0.5 * burst * noise + 0.05 * noise;
        samples[(std::size_t)n] = (float)(level * value);
    }
    return samples;
}

template<typename Buffer>
Buffer makeProgrammeBuffer(int numChannels, int numSamples, double sampleRate, float level = 0.5f)
{
    Buffer buffer(numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto samples = makeProgramme(numSamples, sampleRate, ch, level);
        buffer.copyFrom(ch, 0, samples.data(), numSamples);
    }
    return buffer;
}

template<typename Buffer>
bool bitIdentical(const Buffer& a, const Buffer& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp(a.getReadPointer(ch), b.getReadPointer(ch),
                        sizeof(float) * (std::size_t)a.getNumSamples()) != 0)
            return false;
    return true;
}

template<typename Buffer>
bool allFinite(const Buffer& buffer, int firstSample = 0)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int n = firstSample; n < buffer.getNumSamples(); ++n)
            if (!std::isfinite(buffer.getSample(ch, n)))
                return false;
    return true;
}
} // namespace zoro::test
