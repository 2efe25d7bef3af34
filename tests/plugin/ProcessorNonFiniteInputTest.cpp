// A NaN or infinite input sample, a NaN parameter value or a sample rate that is not a positive number
// above 1 kHz must not reach the processor's output or its meters.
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

// A host may send NaN for a parameter. The processor then goes on with the parameter's last finite
// value, or its default when it has had none: the output is what that value gives.
TEST(NonFiniteParameter, KeepsTheLastFiniteValueOrTheDefaultBeforeAny)
{
    struct Change
    {
        const char* id;
        float value; // finite, other than the default
    };
    const Change changes[] = {{"inputGain", 9.0f},  {"compress", 80.0f},   {"punch", 90.0f},
                              {"crush", 60.0f},     {"outputGain", -6.0f}, {"mix", 50.0f},
                              {"autoMakeup", 0.0f}, {"autoTrim", 4.0f},    {"bypass", 1.0f}};
    const auto makeNaN = [](ZororevaVevuAudioProcessor& processor, const char* id)
    { processor.apvts.getRawParameterValue(id)->store(kNaN); };

    for (const auto& change : changes)
    {
        for (const bool finiteFirst : {true, false})
        {
            ZororevaVevuAudioProcessor processor, expected;
            if (finiteFirst)
            {
                setParameter(processor, change.id, change.value);
                setParameter(expected, change.id, change.value);
            }
            processor.prepareToPlay(48000.0, 256);
            expected.prepareToPlay(48000.0, 256);

            auto buffer = makeBuffer(2, 256 * 24, 48000.0);
            auto reference = buffer;
            juce::AudioBuffer<float> firstBlock(buffer.getArrayOfWritePointers(), 2, 0, 256);
            juce::MidiBuffer midi;
            if (finiteFirst)
                processor.processBlock(firstBlock, midi);
            makeNaN(processor, change.id);
            juce::AudioBuffer<float> rest(buffer.getArrayOfWritePointers(), 2, finiteFirst ? 256 : 0,
                                          buffer.getNumSamples() - (finiteFirst ? 256 : 0));
            processInBlocks(processor, rest, 256);
            processInBlocks(expected, reference, 256);

            const auto what =
                std::string(change.id) + (finiteFirst ? " after a finite value" : " from the start");
            EXPECT_TRUE(allFinite(buffer)) << what;
            EXPECT_TRUE(bitIdentical(buffer, reference)) << what;
            EXPECT_TRUE(std::isfinite(processor.getOutputLevel())) << what;
        }
    }
}

// Hosts that prepare before they know their device pass a rate of 0 (or worse), and a file may claim a
// rate of a few hertz; below 1 kHz the chain runs at its initial 44.1 kHz instead of computing its
// coefficients from a rate at which its filters are unstable or divide by zero.
TEST(BadSampleRate, ARateBelowOneKilohertzRunsTheChainAtTheInitialRate)
{
    for (const double rate : {0.0, -48000.0, double(kNaN), double(kInfinity), 1.0, 9.0, 500.0, 999.0})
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
