/*
 * Drives a compressor chain directly from tests and compares what it leaves behind. A test makes a
 * signal, prepares a chain, then runs the signal through in blocks that are overwritten in place,
 * so the same buffer holds the output afterwards. The state comparison expands the chain's own
 * member lists, so a member added to one of those lists is compared without a change here.
 */
#pragma once

// Small fixtures shared by the chain's tests: signals generated in the test, block-wise processing and
// state comparison, without JUCE.
#include "dsp/CompressorChain.h"

#include "SampleBuffer.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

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
    // Declared outside the loop so that one floating-point mode covers the whole run.
    ScopedNoDenormals noDenormals;
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        // The last block takes what is left: 1000 samples in blocks of 512 give 512 and then 488.
        // The block size must be positive, or start never advances.
        const int length = std::min(blockSize, buffer.getNumSamples() - start);
        SampleBuffer block(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        if (settings.bypass >= 0.5f)
            chain.processBypass(block.getArrayOfReadPointers(), block.getNumChannels(), length);
        else
            chain.process(block.getArrayOfWritePointers(), block.getNumChannels(), length, settings);
    }
}

// Every state member of two chains (the lists of ChainState.h), compared bit for bit; the peak holds
// optionally.
inline void expectSameState(const CompressorChain& a, const CompressorChain& b, bool includePeakHolds = true)
{
    // Comparing bytes tells 0 from -0 and lets two NaNs with equal bits match, neither of which ==
    // would do.
    const auto same = [](float x, float y) { return std::memcmp(&x, &y, sizeof(float)) == 0; };
    // Works on the spelling of the member, so a peak hold whose name lacks "PeakHold" would be
    // compared even when the holds are excluded.
    const auto isPeakHold = [](const std::string& name)
    { return name.find("PeakHold") != std::string::npos; };
    EXPECT_EQ(a.currentSampleRate, b.currentSampleRate);
    for (std::size_t ch = 0; ch < 2; ++ch)
        EXPECT_EQ(a.delayLines[ch], b.delayLines[ch]) << "delayLines[" << ch << "]";
#define ZORO_EXPECT_SAME_CHANNELS(name, value)                                                               \
    for (std::size_t ch = 0; ch < 2; ++ch)                                                                   \
        EXPECT_TRUE(same(a.name[ch], b.name[ch]))                                                            \
            << #name "[" << ch << "]: " << a.name[ch] << " vs " << b.name[ch];
// The variadic tail swallows whatever further arguments a list passes, since only the member's
// name is needed.
#define ZORO_EXPECT_SAME_FLOAT(name, value, ...)                                                             \
    if (includePeakHolds || !isPeakHold(#name))                                                              \
    {                                                                                                        \
        EXPECT_TRUE(same(a.name, b.name)) << #name ": " << a.name << " vs " << b.name;                       \
    }
#define ZORO_EXPECT_SAME_INT(name, value) EXPECT_EQ(a.name, b.name) << #name;
    ZORO_CHAIN_CHANNEL_STATE(ZORO_EXPECT_SAME_CHANNELS)
    ZORO_CHAIN_SHARED_STATE(ZORO_EXPECT_SAME_FLOAT)
    ZORO_CHAIN_SMOOTHED_CONTROLS(ZORO_EXPECT_SAME_FLOAT)
    ZORO_CHAIN_COUNTERS(ZORO_EXPECT_SAME_INT)
    ZORO_CHAIN_SIZES(ZORO_EXPECT_SAME_INT)
#undef ZORO_EXPECT_SAME_CHANNELS
#undef ZORO_EXPECT_SAME_FLOAT
#undef ZORO_EXPECT_SAME_INT
}
} // namespace enginetest
