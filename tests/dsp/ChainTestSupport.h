#pragma once

// Small fixtures shared by the chain's tests: signals generated in the test, block-wise processing and
// state comparison, without JUCE.
#include "dsp/CompressorChain.h"

#include "SampleBuffer.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace enginetest
{
using namespace zoro;
using test::allFinite;
using test::bitIdentical;
using test::kPi;
using test::SampleBuffer;
using test::ScopedNoDenormals;

inline SampleBuffer makeBuffer(int numChannels, int numSamples, double sampleRate, float level = 0.5f)
{
    return test::makeProgrammeBuffer<SampleBuffer>(numChannels, numSamples, sampleRate, level);
}

// Processes the buffer through the chain alone in consecutive blocks, denormals flushed as in processBlock.
inline void processInBlocks(CompressorChain& chain, SampleBuffer& buffer, int blockSize,
                            const ChainSettings& settings)
{
    ScopedNoDenormals noDenormals;
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int length = std::min(blockSize, buffer.getNumSamples() - start);
        SampleBuffer block(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        if (settings.bypass >= 0.5f)
            chain.processBypass(block.getArrayOfReadPointers(), block.getNumChannels(), length);
        else
            chain.process(block.getArrayOfWritePointers(), block.getNumChannels(), length, settings);
    }
}

// Every state member of two chains, compared bit for bit (peak holds optional).
inline void expectSameState(const CompressorChain& a, const CompressorChain& b, bool includePeakHolds = true)
{
    const auto same = [](float x, float y) { return std::memcmp(&x, &y, sizeof(float)) == 0; };
#define ZORO_EXPECT_SAME(member)                                                                             \
    EXPECT_TRUE(same(a.member, b.member)) << #member << ": " << a.member << " vs " << b.member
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
