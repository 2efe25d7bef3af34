#pragma once

#include <pmmintrin.h>
#include <xmmintrin.h>

#include <cstring>
#include <utility>
#include <vector>

// What the tests of the DSP library use of JUCE's audio buffer and denormal guard, without JUCE, so that
// they link the library alone.
namespace zoro::test
{
// Channels of float samples, zeroed when made: either its own or, like a juce::AudioBuffer made on
// another's channel pointers, a view of part of another buffer's samples. Copies always own their samples.
class SampleBuffer
{
public:
    SampleBuffer(int numChannels, int numSamples)
        : numChannels(numChannels), numSamples(numSamples), storage((std::size_t)(numChannels * numSamples))
    {
        for (int ch = 0; ch < numChannels; ++ch)
            channels.push_back(storage.data() + (std::size_t)(ch * numSamples));
    }

    // A view of numSamples samples from startSample on of each of the given channels.
    SampleBuffer(float* const* data, int numChannels, int startSample, int numSamples)
        : numChannels(numChannels), numSamples(numSamples)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            channels.push_back(data[ch] + startSample);
    }

    SampleBuffer(const SampleBuffer& other) : SampleBuffer(other.numChannels, other.numSamples)
    {
        copySamplesFrom(other);
    }

    SampleBuffer& operator=(const SampleBuffer& other)
    {
        if (this != &other)
        {
            SampleBuffer copy(other);
            swap(copy);
        }
        return *this;
    }

    SampleBuffer(SampleBuffer&& other) noexcept { swap(other); }

    SampleBuffer& operator=(SampleBuffer&& other) noexcept
    {
        swap(other);
        return *this;
    }

    ~SampleBuffer() = default;

    int getNumChannels() const { return numChannels; }
    int getNumSamples() const { return numSamples; }

    float* const* getArrayOfWritePointers() { return channels.data(); }
    const float* const* getArrayOfReadPointers() const { return channels.data(); }
    float* getWritePointer(int channel, int sample = 0) { return channels[(std::size_t)channel] + sample; }
    const float* getReadPointer(int channel) const { return channels[(std::size_t)channel]; }

    float getSample(int channel, int sample) const { return channels[(std::size_t)channel][sample]; }
    void setSample(int channel, int sample, float value) { channels[(std::size_t)channel][sample] = value; }

    void clear()
    {
        for (auto* channel : channels)
            std::memset(channel, 0, sizeof(float) * (std::size_t)numSamples);
    }

    void copyFrom(int channel, int startSample, const float* source, int count)
    {
        std::memcpy(channels[(std::size_t)channel] + startSample, source, sizeof(float) * (std::size_t)count);
    }

private:
    void copySamplesFrom(const SampleBuffer& other)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            copyFrom(ch, 0, other.getReadPointer(ch), numSamples);
    }

    void swap(SampleBuffer& other) noexcept
    {
        std::swap(numChannels, other.numChannels);
        std::swap(numSamples, other.numSamples);
        storage.swap(other.storage);
        channels.swap(other.channels);
    }

    int numChannels = 0;
    int numSamples = 0;
    std::vector<float> storage;
    std::vector<float*> channels;
};

// Flushes denormals to zero (FTZ and DAZ) for its lifetime, as juce::ScopedNoDenormals does around
// processBlock.
class ScopedNoDenormals
{
public:
    ScopedNoDenormals() : saved(_mm_getcsr())
    {
        _mm_setcsr(saved | _MM_FLUSH_ZERO_ON | _MM_DENORMALS_ZERO_ON);
    }
    ~ScopedNoDenormals() { _mm_setcsr(saved); }

    ScopedNoDenormals(const ScopedNoDenormals&) = delete;
    ScopedNoDenormals& operator=(const ScopedNoDenormals&) = delete;

private:
    unsigned int saved;
};
} // namespace zoro::test
