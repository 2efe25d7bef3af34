#pragma once

// Small fixtures shared by the engine tests: signals generated in the test, a processor with its
// parameters set as a host would, and block-wise processing.
#include "PluginProcessor.h"
#include "SignalChain.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <memory>
#include <vector>

namespace enginetest
{
// Deterministic programme material: two detuned tones, a bass line and noise bursts, per channel.
inline std::vector<float> makeProgramme(int numSamples, double sampleRate, int channel, float level = 0.5f)
{
    std::vector<float> samples((std::size_t) numSamples);
    std::uint32_t seed = 0x9e3779b9u + (std::uint32_t) channel * 7919u;
    for (int n = 0; n < numSamples; ++n)
    {
        seed = seed * 1664525u + 1013904223u;
        const double noise = ((double) (seed >> 8) / 8388608.0) - 1.0;
        const double t = n / sampleRate;
        const double burst = std::fmod(t, 0.25) < 0.03 ? 1.0 : 0.0;
        const double value = 0.45 * std::sin(2.0 * juce::MathConstants<double>::pi * (220.0 + 3.0 * channel) * t)
                             + 0.35 * std::sin(2.0 * juce::MathConstants<double>::pi * 55.0 * t)
                             + 0.5 * burst * noise
                             + 0.05 * noise;
        samples[(std::size_t) n] = (float) (level * value);
    }
    return samples;
}

inline juce::AudioBuffer<float> makeBuffer(int numChannels, int numSamples, double sampleRate, float level = 0.5f)
{
    juce::AudioBuffer<float> buffer(numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto samples = makeProgramme(numSamples, sampleRate, ch, level);
        buffer.copyFrom(ch, 0, samples.data(), numSamples);
    }
    return buffer;
}

// Sets a parameter in its own units, through its normalised value, as a host does.
inline void setParameter(ZororevaVevuAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.apvts.getParameter(id);
    ASSERT_NE(parameter, nullptr) << id;
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

// Processes the buffer in consecutive blocks of at most blockSize samples, each through processBlock.
inline void processInBlocks(ZororevaVevuAudioProcessor& processor, juce::AudioBuffer<float>& buffer, int blockSize)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int length = std::min(blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> block(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        processor.processBlock(block, midi);
    }
}

// Processes the buffer through the chain alone in consecutive blocks, denormals flushed as in processBlock.
inline void processInBlocks(CompressorChain& chain, juce::AudioBuffer<float>& buffer, int blockSize,
                            const ChainSettings& settings)
{
    juce::ScopedNoDenormals noDenormals;
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int length = std::min(blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> block(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        if (settings.bypass >= 0.5f)
            chain.processBypass(block.getArrayOfReadPointers(), block.getNumChannels(), length);
        else
            chain.process(block.getArrayOfWritePointers(), block.getNumChannels(), length, settings);
    }
}

inline bool bitIdentical(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp(a.getReadPointer(ch), b.getReadPointer(ch), sizeof(float) * (std::size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}

inline bool allFinite(const juce::AudioBuffer<float>& buffer, int firstSample = 0)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int n = firstSample; n < buffer.getNumSamples(); ++n)
            if (!std::isfinite(buffer.getSample(ch, n)))
                return false;
    return true;
}

// Every state member of two chains, compared bit for bit (peak holds optional).
inline void expectSameState(const CompressorChain& a, const CompressorChain& b, bool includePeakHolds = true)
{
    const auto same = [](float x, float y) { return std::memcmp(&x, &y, sizeof(float)) == 0; };
#define ZORO_EXPECT_SAME(member) EXPECT_TRUE(same(a.member, b.member)) << #member << ": " << a.member << " vs " << b.member
    EXPECT_EQ(a.currentSampleRate, b.currentSampleRate);
    for (std::size_t ch = 0; ch < 2; ++ch)
    {
        ZORO_EXPECT_SAME(channelGain[ch]);
        ZORO_EXPECT_SAME(dcPrevOutput[ch]);
        ZORO_EXPECT_SAME(dcState[ch]);
        ZORO_EXPECT_SAME(crushLowpass[ch]);
        ZORO_EXPECT_SAME(sidechainPrevInput[ch]);
        ZORO_EXPECT_SAME(sidechainHighPass[ch]);
        ZORO_EXPECT_SAME(lowBandState[ch]);
        ZORO_EXPECT_SAME(clipGain[ch]);
        EXPECT_EQ(a.delayLines[ch], b.delayLines[ch]) << "delayLines[" << ch << "]";
    }
    ZORO_EXPECT_SAME(smoothedInputGain);
    ZORO_EXPECT_SAME(smoothedOutputGain);
    ZORO_EXPECT_SAME(smoothedCompress);
    ZORO_EXPECT_SAME(smoothedPunch);
    ZORO_EXPECT_SAME(smoothedCrush);
    ZORO_EXPECT_SAME(smoothedMix);
    ZORO_EXPECT_SAME(smoothedTrimGain);
    if (includePeakHolds)
    {
        ZORO_EXPECT_SAME(inputPeakHold);
        ZORO_EXPECT_SAME(outputPeakHold);
    }
    EXPECT_EQ(a.delayBufferSize, b.delayBufferSize);
    EXPECT_EQ(a.delayWriteIndex, b.delayWriteIndex);
    ZORO_EXPECT_SAME(lowBandEnvelope);
    ZORO_EXPECT_SAME(fullBandEnvelope);
    ZORO_EXPECT_SAME(detectorAverage);
    ZORO_EXPECT_SAME(detectorMeanSquare);
    ZORO_EXPECT_SAME(crossProduct);
    ZORO_EXPECT_SAME(leftPower);
    ZORO_EXPECT_SAME(rightPower);
    ZORO_EXPECT_SAME(fastEnvelope);
    ZORO_EXPECT_SAME(slowEnvelope);
    EXPECT_EQ(a.transientHoldCounter, b.transientHoldCounter);
    EXPECT_EQ(a.transientHoldLength, b.transientHoldLength);
#undef ZORO_EXPECT_SAME
}
} // namespace enginetest
