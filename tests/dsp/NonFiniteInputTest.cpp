// Non-finite and absurd values from outside: a NaN or infinite input sample counts as silence where it
// enters the chain, finite input beyond any real signal is limited, and a sample rate below 1 kHz runs the
// chain at its initial rate. Behind these, any state that still becomes non-finite is reset at the end of
// the block; finite input is processed exactly as without that repair.
#include "ChainTestSupport.h"

#include <limits>

using namespace enginetest;

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

ChainSettings heavySettings()
{
    ChainSettings settings; // every stage in use: delay, punch window, Crush low-pass, dry/wet
    settings.inputGain = 6.0f;
    settings.compress = 85.0f;
    settings.punch = 100.0f;
    settings.crush = 90.0f;
    settings.mix = 80.0f;
    settings.autoTrim = 2.0f;
    return settings;
}

bool blockFinite(const SampleBuffer& buffer, int start, int length)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int n = start; n < start + length; ++n)
            if (!std::isfinite(buffer.getSample(ch, n)))
                return false;
    return true;
}

struct PoisonCase
{
    const char* name;
    int numChannels;
    float value;
    bool bothChannels;
    bool wholeBlock;
};

std::ostream& operator<<(std::ostream& stream, const PoisonCase& poison)
{
    return stream << poison.name;
}

class NonFiniteInput : public ::testing::TestWithParam<PoisonCase>
{
};
} // namespace

// The reference form without its repair and the fast form (whose repair then finds nothing to do).
using ChainForm = void (CompressorChain::*)(float* const*, int, int, const ChainSettings&);

struct NamedForm
{
    const char* name;
    ChainForm form;
};

constexpr NamedForm kForms[] = {{"reference", &CompressorChain::processWithoutRepair},
                                {"fast", &CompressorChain::processFast}};

// Runs the buffer through a fresh chain in one form, in blocks.
void processWithForm(ChainForm form, SampleBuffer& buffer, int blockSize, const ChainSettings& settings)
{
    CompressorChain chain;
    chain.prepare(48000.0, blockSize, settings);
    ScopedNoDenormals noDenormals;
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int length = std::min(blockSize, buffer.getNumSamples() - start);
        SampleBuffer block(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        (chain.*form)(block.getArrayOfWritePointers(), block.getNumChannels(), length, settings);
    }
}

// One input sample replaced by an outside value, and by what the chain must take it for.
struct EntryCase
{
    const char* name;
    int numChannels;
    int channel;
    float value;
    float takenAs;
    int blockSize;
};

TEST(NonFiniteInput, ANonFiniteOrAbsurdSampleCountsAsSilenceOrTheBoundWhereItEnters)
{
    constexpr float kBound = 1.0e15f;
    constexpr float kLargest = std::numeric_limits<float>::max();
    const EntryCase cases[] = {
        {"NaN in the left channel", 2, 0, kNaN, 0.0f, 512},
        {"NaN in the right channel, one 64k block", 2, 1, kNaN, 0.0f, 65536},
        {"+inf in the left channel", 2, 0, kInfinity, 0.0f, 512},
        {"-inf in the right channel", 2, 1, -kInfinity, 0.0f, 64},
        {"NaN, mono", 1, 0, kNaN, 0.0f, 300},
        {"3e38 in the left channel", 2, 0, 3.0e38f, kBound, 512},
        {"-largest float in the right channel, one 64k block", 2, 1, -kLargest, -kBound, 65536},
        {"2e15, mono", 1, 0, 2.0e15f, kBound, 512},
    };
    const auto settings = heavySettings();
    for (const auto& form : kForms)
        for (const auto& entry : cases)
        {
            auto outside = makeBuffer(entry.numChannels, 48000, 48000.0);
            auto expected = outside;
            outside.setSample(entry.channel, 12345, entry.value);
            expected.setSample(entry.channel, 12345, entry.takenAs);

            processWithForm(form.form, outside, entry.blockSize, settings);
            processWithForm(form.form, expected, entry.blockSize, settings);
            EXPECT_TRUE(allFinite(outside)) << form.name << ", " << entry.name;
            EXPECT_TRUE(bitIdentical(outside, expected)) << form.name << ", " << entry.name;
        }
}

TEST_P(NonFiniteInput, EveryBlockStaysFinite)
{
    const PoisonCase poison = GetParam();
    const auto settings = heavySettings();
    CompressorChain chain;
    chain.prepare(48000.0, 512, settings);

    const int blockSize = 512;
    const int poisonedBlock = 3;
    auto buffer = makeBuffer(poison.numChannels, blockSize * 12, 48000.0);
    const int first = poisonedBlock * blockSize + (poison.wholeBlock ? 0 : 500);
    const int last = poison.wholeBlock ? first + blockSize : first + 1;
    for (int n = first; n < last; ++n)
        for (int ch = 0; ch < (poison.bothChannels ? poison.numChannels : 1); ++ch)
            buffer.setSample(ch, n, poison.value);

    ScopedNoDenormals noDenormals;
    for (int block = 0; block < 12; ++block)
    {
        SampleBuffer view(buffer.getArrayOfWritePointers(), poison.numChannels, block * blockSize, blockSize);
        chain.process(view.getArrayOfWritePointers(), poison.numChannels, blockSize, settings);

        EXPECT_TRUE(std::isfinite(chain.getInputPeakHold())) << "block " << block;
        EXPECT_TRUE(std::isfinite(chain.getOutputPeakHold())) << "block " << block;
        EXPECT_TRUE(blockFinite(buffer, block * blockSize, blockSize)) << "block " << block;
    }

    // The repaired chain is fully finite and compressing normally again.
    for (std::size_t ch = 0; ch < 2; ++ch)
    {
        EXPECT_TRUE(std::isfinite(chain.channelGain[ch]));
        for (float value : chain.delayLines[ch])
            ASSERT_TRUE(std::isfinite(value));
    }
    EXPECT_LT(chain.channelGain[0], 1.0f);
    EXPECT_GT(chain.channelGain[0], 0.0f);
    EXPECT_FALSE(chain.resetNonFiniteState(settings));
}

INSTANTIATE_TEST_SUITE_P(
    Engine, NonFiniteInput,
    ::testing::Values(PoisonCase{"nan_left_sample", 2, kNaN, false, false},
                      PoisonCase{"nan_both_sample", 2, kNaN, true, false},
                      PoisonCase{"plus_infinity_left_sample", 2, kInfinity, false, false},
                      PoisonCase{"minus_infinity_both_sample", 2, -kInfinity, true, false},
                      PoisonCase{"nan_left_block", 2, kNaN, false, true},
                      PoisonCase{"infinity_both_block", 2, kInfinity, true, true},
                      PoisonCase{"nan_mono_sample", 1, kNaN, false, false},
                      PoisonCase{"infinity_mono_block", 1, kInfinity, false, true}),
    [](const ::testing::TestParamInfo<PoisonCase>& paramInfo) { return std::string(paramInfo.param.name); });

TEST(NonFiniteInput, TheRepairResetsOnlyThePoisonedStateToItsPreparedValue)
{
    const auto settings = heavySettings();
    CompressorChain chain;
    chain.prepare(48000.0, 512, settings);
    auto warmUp = makeBuffer(2, 4096, 48000.0);
    processInBlocks(chain, warmUp, 512, settings);

    CompressorChain poisoned = chain;
    poisoned.dcState[1] = kNaN;
    poisoned.detectorMeanSquare = kInfinity;
    poisoned.delayLines[0][17] = -kInfinity;
    poisoned.smoothedMix = kNaN;

    EXPECT_TRUE(poisoned.resetNonFiniteState(settings));
    EXPECT_EQ(poisoned.dcState[1], 0.0f);
    EXPECT_EQ(poisoned.detectorMeanSquare, 0.0f);
    EXPECT_EQ(poisoned.smoothedMix, 0.8f);
    EXPECT_EQ(std::count(poisoned.delayLines[0].begin(), poisoned.delayLines[0].end(), 0.0f),
              (long)poisoned.delayLines[0].size());

    // Everything else is as it was.
    poisoned.dcState[1] = chain.dcState[1];
    poisoned.detectorMeanSquare = chain.detectorMeanSquare;
    poisoned.delayLines[0] = chain.delayLines[0];
    poisoned.smoothedMix = chain.smoothedMix;
    expectSameState(poisoned, chain);
}

// The end of every block repairs state that has become non-finite whatever its cause, in both forms: one
// member of each kind poisoned, and a delay line, which the next block's DC blocker then reads.
TEST(NonFiniteInput, EveryBlockEndsWithPoisonedStateRepaired)
{
    const auto settings = heavySettings();
    for (const auto form : {&CompressorChain::process, &CompressorChain::processFast})
    {
        CompressorChain chain;
        chain.prepare(48000.0, 512, settings);
        auto warmUp = makeBuffer(2, 4096, 48000.0);
        processInBlocks(chain, warmUp, 512, settings);

        chain.sidechainHighPass[1] = kNaN;
        chain.slowEnvelope = kInfinity;
        chain.smoothedPunch = kNaN;
        chain.delayLines[0][3] = kNaN;
        EXPECT_TRUE(chain.hasNonFiniteState());

        ScopedNoDenormals noDenormals;
        for (int block = 0; block < 2; ++block)
        {
            auto buffer = makeBuffer(2, 512, 48000.0);
            (chain.*form)(buffer.getArrayOfWritePointers(), 2, 512, settings);
            EXPECT_FALSE(chain.hasNonFiniteState()) << "block " << block;
        }
        for (const auto& line : chain.delayLines)
            EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](float v) { return std::isfinite(v); }));
        EXPECT_EQ(chain.smoothedPunch, 1.0f);
    }
}

TEST(NonFiniteInput, FiniteInputIsProcessedExactlyAsWithoutTheRepair)
{
    // Extreme but finite material: loud, tiny, silent and denormal stretches, at full drive.
    auto input = makeBuffer(2, 48000, 48000.0, 1.0f);
    for (int n = 0; n < 48000; ++n)
    {
        const float x = input.getSample(0, n);
        if (n < 6000)
            input.setSample(0, n, x * 1000.0f);
        else if (n < 12000)
            input.setSample(1, n, x * 1.0e-30f);
        else if (n < 18000)
            input.setSample(0, n, 0.0f);
        else if (n < 20000)
            input.setSample(1, n, n % 2 == 0 ? 1.0e-41f : -1.0e-41f);
    }

    for (const auto& base : {heavySettings(), ChainSettings{}})
    {
        auto settings = base;
        settings.inputGain = 24.0f;

        CompressorChain repaired, plain;
        repaired.prepare(48000.0, 512, settings);
        plain.prepare(48000.0, 512, settings);
        auto a = input;
        auto b = input;

        ScopedNoDenormals noDenormals;
        for (int start = 0; start < 48000; start += 512)
        {
            const int length = std::min(512, 48000 - start);
            SampleBuffer viewA(a.getArrayOfWritePointers(), 2, start, length);
            SampleBuffer viewB(b.getArrayOfWritePointers(), 2, start, length);
            repaired.process(viewA.getArrayOfWritePointers(), 2, length, settings);
            plain.processWithoutRepair(viewB.getArrayOfWritePointers(), 2, length, settings);
            ASSERT_FALSE(plain.resetNonFiniteState(settings)) << "block at " << start;
        }
        EXPECT_TRUE(bitIdentical(a, b));
        EXPECT_TRUE(allFinite(a));
        expectSameState(repaired, plain);
    }
}

TEST(BadSampleRate, OneKilohertzAndAboveAreRatesOfTheirOwn)
{
    for (const double rate : {1000.0, 8000.0, 384000.0})
    {
        CompressorChain chain;
        chain.prepare(rate, 64, ChainSettings{});
        EXPECT_EQ(chain.currentSampleRate, rate);
        auto buffer = makeBuffer(2, 4096, rate);
        processInBlocks(chain, buffer, 64, ChainSettings{});
        EXPECT_TRUE(allFinite(buffer)) << "rate " << rate;
    }
}
