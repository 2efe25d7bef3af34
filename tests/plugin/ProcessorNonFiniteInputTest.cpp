// A NaN or infinite input sample, or a sample rate that is not a positive number, must not reach the
// processor's output or its meters for longer than the block it arrives in.
#include "ProcessorTestSupport.h"

#include <limits>

using namespace enginetest;

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();
} // namespace

TEST(NonFiniteInput, ProcessorOutputAndMetersRecoverAfterANanBlock)
{
    ZororevaVevuAudioProcessor processor;
    processor.prepareToPlay(44100.0, 256);
    juce::MidiBuffer midi;

    auto poisoned = makeBuffer(2, 256, 44100.0);
    poisoned.setSample(1, 10, kNaN);
    poisoned.setSample(0, 20, kInfinity);
    processor.processBlock(poisoned, midi);
    EXPECT_TRUE(std::isfinite(processor.getInputLevel()));
    EXPECT_TRUE(std::isfinite(processor.getOutputLevel()));

    for (int block = 0; block < 8; ++block)
    {
        auto clean = makeBuffer(2, 256, 44100.0);
        processor.processBlock(clean, midi);
        EXPECT_TRUE(allFinite(clean)) << "block " << block;
        EXPECT_TRUE(std::isfinite(processor.getInputLevel()));
        EXPECT_TRUE(std::isfinite(processor.getOutputLevel()));
    }
    EXPECT_GT(processor.getOutputLevel(), 0.05f);
}

TEST(NonFiniteInput, BypassedInfinityLeavesTheMetersFinite)
{
    ZororevaVevuAudioProcessor processor;
    setParameter(processor, "bypass", 1.0f);
    processor.prepareToPlay(48000.0, 128);
    juce::MidiBuffer midi;

    auto buffer = makeBuffer(2, 128, 48000.0);
    buffer.setSample(0, 5, kInfinity);
    buffer.setSample(1, 6, kNaN);
    const auto original = buffer;
    processor.processBlock(buffer, midi);
    EXPECT_EQ(std::memcmp(buffer.getReadPointer(1), original.getReadPointer(1), 128 * sizeof(float)), 0);
    EXPECT_TRUE(std::isinf(buffer.getSample(0, 5))); // the audio still passes untouched
    EXPECT_TRUE(std::isfinite(processor.getInputLevel()));
    EXPECT_TRUE(std::isfinite(processor.getOutputLevel()));

    auto clean = makeBuffer(2, 128, 48000.0, 0.3f);
    processor.processBlock(clean, midi);
    EXPECT_GT(processor.getInputLevel(), 0.05f);
}

// Hosts that prepare before they know their device pass a rate of 0 (or worse); the chain then runs at
// its initial 44.1 kHz instead of computing every coefficient from a division by zero.
TEST(BadSampleRate, ARateThatIsNotAPositiveNumberRunsTheChainAtTheInitialRate)
{
    for (const double rate : {0.0, -48000.0, double(kNaN), double(kInfinity)})
    {
        ZororevaVevuAudioProcessor processor;
        processor.prepareToPlay(rate, 0);
        auto buffer = makeBuffer(2, 2048, 44100.0);
        processInBlocks(processor, buffer, 512);
        EXPECT_TRUE(allFinite(buffer)) << "rate " << rate;

        ZororevaVevuAudioProcessor reference;
        reference.prepareToPlay(44100.0, 0);
        auto expected = makeBuffer(2, 2048, 44100.0);
        processInBlocks(reference, expected, 512);
        EXPECT_TRUE(bitIdentical(buffer, expected)) << "rate " << rate;
    }
}
