// The signal chain driven directly, without the processor: state, resets, bypass and values derived by hand.
#include "ChainTestSupport.h"

using namespace enginetest;

namespace
{
// Takes percentages; the gains, the trim, bypass and the remaining fields keep their ChainSettings
// defaults.
ChainSettings settingsWith(float compress, float punch, float crush, float mix)
{
    ChainSettings settings;
    settings.compress = compress;
    settings.punch = punch;
    settings.crush = crush;
    settings.mix = mix;
    return settings;
}

// Different values per channel let a test notice channels that are swapped or mixed.
SampleBuffer constantBuffer(int numSamples, float left, float right)
{
    SampleBuffer buffer(2, numSamples);
    for (int n = 0; n < numSamples; ++n)
    {
        buffer.setSample(0, n, left);
        buffer.setSample(1, n, right);
    }
    return buffer;
}
} // namespace

// Both sizes follow from the sample rate: 15 ms for the transient window and 5 ms for the longest
// delay, the latter enlarged by the block size and two more samples.
TEST(SignalChain, PrepareSizesTheDelayAndTheTransientWindow)
{
    CompressorChain chain;
    // An unprepared chain has an empty delay but a hold length of 1, and assumes 44100 Hz.
    EXPECT_EQ(chain.delayBufferSize, 0);
    EXPECT_EQ(chain.transientHoldLength, 1);
    EXPECT_EQ(chain.currentSampleRate, 44100.0);

    chain.prepare(48000.0, 512, ChainSettings{});
    // 0.015 * 48000 = 720.
    EXPECT_EQ(chain.transientHoldLength, 720);
    EXPECT_EQ(chain.delayBufferSize, 240 + 512 + 2);
    EXPECT_EQ(chain.delayLines[0].size(), 754u);
    EXPECT_EQ(chain.delayLines[1].size(), 754u);

    // A rate that divides unevenly shows the rounding: 661.5 samples of window become 661, while
    // 220.5 samples of delay become 221. The block size of 0 counts as 1. The second call on the
    // same chain also shows that the sizes are recomputed.
    chain.prepare(44100.0, 0, ChainSettings{});
    EXPECT_EQ(chain.transientHoldLength, 661);
    EXPECT_EQ(chain.delayBufferSize, 221 + 1 + 2);
}

// Without the jump the first blocks would glide from the previous values, and tests that expect
// fixed gains from the first sample would fail.
TEST(SignalChain, PrepareJumpsTheSmoothedControlsToTheSettings)
{
    ChainSettings settings;
    settings.inputGain = 6.0f;
    settings.outputGain = -12.0f;
    settings.compress = 40.0f;
    settings.punch = 10.0f;
    settings.crush = 55.0f;
    settings.mix = 75.0f;
    settings.autoTrim = 3.0f;

    CompressorChain chain;
    chain.prepare(96000.0, 128, settings);
    // Exact equality holds because the expected value uses the same float expression, decibels
    // divided by 20 as a power of ten.
    EXPECT_EQ(chain.smoothedInputGain, exp10f(6.0f / 20.0f));
    EXPECT_EQ(chain.smoothedOutputGain, exp10f(-12.0f / 20.0f));
    // Percentages are stored as fractions, 40 becoming 0.4.
    EXPECT_EQ(chain.smoothedCompress, 0.4f);
    EXPECT_EQ(chain.smoothedPunch, 0.1f);
    EXPECT_EQ(chain.smoothedCrush, 0.55f);
    EXPECT_EQ(chain.smoothedMix, 0.75f);
    EXPECT_EQ(chain.smoothedTrimGain, exp10f(3.0f / 20.0f));
}

TEST(SignalChain, PrepareResetsEveryStateAsAFreshStart)
{
    // Compression, punch and crush are all high, and the signal below has level 2, so that many
    // state members leave their starting values before the second prepare.
    const auto settings = settingsWith(90.0f, 100.0f, 100.0f, 60.0f);
    CompressorChain used;
    used.prepare(48000.0, 512, settings);
    auto buffer = makeBuffer(2, 20000, 48000.0, 2.0f);
    processInBlocks(used, buffer, 512, settings);
    // Same rate, block size and settings as before, so a prepare that skipped its resets when
    // nothing had changed would be caught here.
    used.prepare(48000.0, 512, settings);

    CompressorChain fresh;
    fresh.prepare(48000.0, 512, settings);
    // Peak holds are included, so prepare has to clear them too.
    expectSameState(used, fresh);
}

// Bypass still feeds the meters but must leave filters, envelopes, counters and delay lines alone,
// so that processing can resume where it stopped.
TEST(SignalChain, BypassMovesNoStateButThePeakHolds)
{
    const auto settings = settingsWith(80.0f, 70.0f, 90.0f, 100.0f);
    CompressorChain chain;
    chain.prepare(48000.0, 512, settings);
    auto warmUp = makeBuffer(2, 4096, 48000.0);
    processInBlocks(chain, warmUp, 512, settings);

    // A full copy of the chain, taken after the warm-up so that the compared state is not just the
    // initial one.
    const CompressorChain before = chain;
    auto block = makeBuffer(2, 512, 48000.0, 0.95f);
    const auto original = block;
    chain.processBypass(block.getArrayOfReadPointers(), 2, 512);

    EXPECT_TRUE(bitIdentical(block, original));
    // The holds are left out here and checked separately below.
    expectSameState(chain, before, false);
    EXPECT_GT(chain.inputPeakHold, 0.0f);
    // In bypass the output is the input, so both holds must end on one value.
    EXPECT_EQ(chain.inputPeakHold, chain.outputPeakHold);
}

// Two chains get the same audio, except that one also receives 1024 bypassed samples in between.
// Equal output afterwards proves that the bypassed audio entered neither the delay line nor an
// envelope.
TEST(SignalChain, ProcessingResumesFromTheLastProcessedBlockAfterBypass)
{
    const auto settings = settingsWith(60.0f, 80.0f, 30.0f, 100.0f);
    auto bypassed = settings;
    bypassed.bypass = 1.0f;

    CompressorChain withBypass, without;
    withBypass.prepare(48000.0, 512, settings);
    without.prepare(48000.0, 512, settings);

    auto first = makeBuffer(2, 2048, 48000.0);
    auto firstCopy = first;
    processInBlocks(withBypass, first, 512, settings);
    processInBlocks(without, firstCopy, 512, settings);

    // Only withBypass sees this signal; its level differs from the others, so a trace of it would
    // show in the comparison.
    auto skipped = makeBuffer(2, 1024, 48000.0, 0.2f);
    processInBlocks(withBypass, skipped, 512, bypassed);

    auto second = makeBuffer(2, 2048, 48000.0, 0.7f);
    auto secondCopy = second;
    processInBlocks(withBypass, second, 512, settings);
    processInBlocks(without, secondCopy, 512, settings);
    EXPECT_TRUE(bitIdentical(second, secondCopy));
}

TEST(SignalChain, CompressZeroGivesNoGainReduction)
{
    // Punch is at its maximum and the input is raised by 24 dB, a factor of about 15.8, so a
    // detector that still acted at Compress 0 would have plenty to reduce.
    auto settings = settingsWith(0.0f, 100.0f, 0.0f, 100.0f);
    settings.inputGain = 24.0f;
    CompressorChain chain;
    chain.prepare(48000.0, 256, settings);
    ScopedNoDenormals noDenormals;
    for (int block = 0; block < 40; ++block)
    {
        auto buffer = makeBuffer(2, 256, 48000.0, 1.0f);
        chain.process(buffer.getArrayOfWritePointers(), 2, 256, settings);
        // Exactly 1, not merely close: the multiplication must leave the samples' bits as they
        // are. The check is made at the end of each block.
        ASSERT_EQ(chain.channelGain[0], 1.0f);
        ASSERT_EQ(chain.channelGain[1], 1.0f);
    }
}

TEST(SignalChain, CompressZeroReachedBySmoothingGivesNoGainReductionEither)
{
    // From Compress 100 the control glides down; once it is at or below 0.001 the gain returns to 1.
    CompressorChain chain;
    // Prepared at 100 but processed at 0, so the smoothed control starts at 1 and has to travel
    // down, unlike in the test above where it starts at its target.
    chain.prepare(48000.0, 512, settingsWith(100.0f, 50.0f, 0.0f, 100.0f));
    const auto settings = settingsWith(0.0f, 50.0f, 0.0f, 100.0f);
    // Three seconds are 12.5 times the 240 ms release, so the exponential remainder is tiny and
    // the stall described below decides the tolerance.
    auto buffer = makeBuffer(2, 3 * 48000, 48000.0, 1.0f);
    processInBlocks(chain, buffer, 512, settings);
    EXPECT_LE(chain.smoothedCompress, 0.001f);
    // The gain releases back towards 1 with at most the 240 ms release of Compress 0, until the single
    // precision one-pole stalls (its step falls below half an ulp about 3.4e-4 below 1).
    EXPECT_NEAR(chain.channelGain[0], 1.0f, 5.0e-4f);
    // At 48 kHz the release moves by about 1/11520 of the distance per sample. At 3.4e-4 below 1
    // that step is about 3e-8, half the float spacing there, so the gain stops and 5e-4 leaves a
    // margin.
    EXPECT_NEAR(chain.channelGain[1], 1.0f, 5.0e-4f);
}

// Crush takes its drive from the gain reduction. With Compress 0 there is none, so its amount must
// not alter a single bit.
TEST(SignalChain, CrushWithoutGainReductionLeavesTheSignalUnchanged)
{
    const auto input = makeBuffer(2, 24000, 48000.0, 0.8f);
    // Each call builds a new chain and copies the input, so the renders differ in crush alone.
    const auto render = [&](float crush)
    {
        const auto settings = settingsWith(0.0f, 50.0f, crush, 100.0f);
        CompressorChain chain;
        chain.prepare(48000.0, 512, settings);
        auto buffer = input;
        processInBlocks(chain, buffer, 512, settings);
        return buffer;
    };
    const auto clean = render(0.0f);
    EXPECT_TRUE(bitIdentical(render(100.0f), clean));
    EXPECT_TRUE(bitIdentical(render(50.0f), clean));
}

// The counterpart of the test above: with full compression the same crush control has to change
// the audio.
TEST(SignalChain, CrushDrivesHarderUnderGainReduction)
{
    const auto input = makeBuffer(2, 24000, 48000.0, 0.8f);
    const auto render = [&](float crush)
    {
        const auto settings = settingsWith(100.0f, 50.0f, crush, 100.0f);
        CompressorChain chain;
        chain.prepare(48000.0, 512, settings);
        auto buffer = input;
        processInBlocks(chain, buffer, 512, settings);
        // The low-pass state is returned with the audio because it shows whether that stage ran,
        // which the samples alone would not reveal.
        return std::make_pair(buffer, chain.crushLowpass[0]);
    };
    const auto [clean, cleanLowpass] = render(0.0f);
    const auto [crushed, crushedLowpass] = render(100.0f);
    const auto [mild, mildLowpass] = render(60.0f);
    EXPECT_FALSE(bitIdentical(crushed, clean));
    EXPECT_TRUE(allFinite(crushed));
    // The state starts at 0 in prepare, so an exact 0 means that the filter was never fed.
    EXPECT_EQ(cleanLowpass, 0.0f);
    EXPECT_EQ(mildLowpass, 0.0f); // the 12 kHz low-pass only moves above 70 %
    EXPECT_NE(crushedLowpass, 0.0f);
}

TEST(SignalChain, MixZeroIgnoresTheGainsOfTheProcessedPath)
{
    // Level 0.6 stays under the clipper threshold of about 0.832, which the exact comparison at
    // the end relies on.
    const auto input = makeBuffer(2, 12000, 48000.0, 0.6f);
    const auto render = [&](float inputGain, float outputGain, float trim)
    {
        // With Mix 0 only the dry path is heard, though compression and crush are at full and keep
        // the processed path busy.
        auto settings = settingsWith(100.0f, 50.0f, 100.0f, 0.0f);
        settings.inputGain = inputGain;
        settings.outputGain = outputGain;
        settings.autoTrim = trim;
        CompressorChain chain;
        chain.prepare(48000.0, 512, settings);
        auto buffer = input;
        processInBlocks(chain, buffer, 512, settings);
        return buffer;
    };
    // Input gain, output gain and trim belong to the processed path, so opposite extremes of all
    // three must reproduce this render exactly.
    const auto reference = render(0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(bitIdentical(render(24.0f, -24.0f, 6.0f), reference));
    EXPECT_TRUE(bitIdentical(render(-24.0f, 24.0f, -6.0f), reference));

    // The dry signal is the input delayed by 120 samples (Punch 50 at 48 kHz), below the clipper threshold.
    for (int n = 120; n < 12000; ++n)
        ASSERT_EQ(reference.getSample(0, n), input.getSample(0, n - 120)) << n;
}

// The cross product and the two powers serve to compare left with right, so one channel must leave
// them at zero and the second channel's state untouched.
TEST(SignalChain, MonoKeepsTheStereoStatisticsAtRest)
{
    const auto settings = settingsWith(70.0f, 80.0f, 0.0f, 100.0f);
    CompressorChain chain;
    chain.prepare(48000.0, 512, settings);
    auto buffer = makeBuffer(1, 4800, 48000.0, 0.9f);
    processInBlocks(chain, buffer, 512, settings);
    EXPECT_EQ(chain.crossProduct, 0.0f);
    EXPECT_EQ(chain.leftPower, 0.0f);
    EXPECT_EQ(chain.rightPower, 0.0f);
    EXPECT_EQ(chain.channelGain[1], 1.0f);
    // Shows that the first channel did compress, so the resting values around it are not due to an
    // idle chain.
    EXPECT_LT(chain.channelGain[0], 0.9f);
    EXPECT_EQ(chain.lowBandState[1], 0.0f);
}

// A host could process before preparing; the chain then has an empty delay line and must not index
// into it.
TEST(SignalChain, BeforePrepareThereIsNoDelayAndNoTransientWindow)
{
    CompressorChain chain;
    const auto settings = settingsWith(100.0f, 100.0f, 0.0f, 0.0f);
    SampleBuffer buffer(2, 2000);
    buffer.clear();
    // Impulses 100 samples apart fall on the first sample of every second 50-sample block.
    for (int n = 0; n < 2000; n += 100)
        buffer.setSample(0, n, 0.5f); // a train of transients
    const auto input = buffer;
    ScopedNoDenormals noDenormals;
    for (int start = 0; start < 2000; start += 50)
    {
        SampleBuffer block(buffer.getArrayOfWritePointers(), 2, start, 50);
        chain.process(block.getArrayOfWritePointers(), 2, 50, settings);
        // The initial hold length is 1, so a hold started by an impulse at the block's first
        // sample has run out by the block's end.
        EXPECT_EQ(chain.transientHoldCounter, 0);
    }
    EXPECT_EQ(chain.delayBufferSize, 0);
    // With a size of 0 there is no position to advance or wrap.
    EXPECT_EQ(chain.delayWriteIndex, 0);
    EXPECT_TRUE(chain.delayLines[0].empty());
    // Mix glides from 1 towards 0, so the output is mostly the dry impulse, undelayed.
    EXPECT_GT(std::abs(buffer.getSample(0, 1900)), 0.3f);
    // The sample just before an impulse must stay low, or the output would be shifted. It need not
    // be 0, since some of the processed path is still mixed in.
    EXPECT_LT(std::abs(buffer.getSample(0, 1899)), 0.1f);
    EXPECT_EQ(input.getSample(0, 1899), 0.0f);
}

// Per-block work, such as computing coefficients, must not leak into the audio. The settings equal
// those given to prepare, so no control is gliding.
TEST(SignalChain, ConstantSettingsGiveTheSameAudioWhateverTheBlockSize)
{
    auto settings = settingsWith(100.0f, 100.0f, 100.0f, 100.0f);
    settings.autoTrim = -3.0f;
    const auto input = makeBuffer(2, 30000, 44100.0, 1.2f);
    // The prepared and the processed block size are separate, so that blocks larger than announced
    // can be tried.
    const auto render = [&](int preparedBlockSize, int blockSize)
    {
        CompressorChain chain;
        chain.prepare(44100.0, preparedBlockSize, settings);
        auto buffer = input;
        processInBlocks(chain, buffer, blockSize, settings);
        return buffer;
    };
    const auto reference = render(512, 512);
    // 1 is the extreme for per-block overhead, 3 and 100 do not divide the 30000 samples into
    // blocks of 512, and 1024 exceeds the prepared 512.
    for (int blockSize : {1, 3, 100, 1024})
        EXPECT_TRUE(bitIdentical(render(512, blockSize), reference)) << blockSize;
    // Prepared for 32 samples, the delay line holds 221 + 32 + 2 = 255, so one block of 777 makes
    // it wrap several times.
    EXPECT_TRUE(bitIdentical(render(32, 777), reference));
}

// The first output sample worked out by hand (in double precision) from the chain's definition: constant
// 0.5 on both channels at 48 kHz, Compress 100 (threshold -36 dB, 20:1, hard knee), Punch 0 (no delay),
// Crush 0, Mix 100, Auto Makeup on, all gains 0 dB.
TEST(SignalChain, FirstSamplesMatchValuesDerivedByHand)
{
    const double fs = 48000.0;
    const double x = 0.5;

    // Detector: the high-pass starts from rest at 35 Hz (no bass weight yet).
    const double aHP = std::exp(-2.0 * kPi * 35.0 / fs);
    // The first output of a high-pass at rest is its coefficient times the input: 0.99543 * 0.5 =
    // 0.49771.
    const double highPassed = aHP * x;
    // A quarter of the unfiltered signal is blended back in, giving 0.49829.
    const double det = 0.75 * highPassed + 0.25 * x;
    // Gain computer: over = 20 log10(det) + 36, slope 1 - 1/20, reduction S * over.
    const double over = 20.0 * std::log10(det) + 36.0;
    // 29.95 dB over the threshold gives 28.45 dB of reduction, a gain of about 0.0378.
    const double reduction = 0.95 * over;
    const double gain = std::pow(10.0, -reduction / 20.0);
    // Identical channels: the linked target is the gain itself; the 2 ms attack moves from 1.
    const double aAttack = std::exp(-1.0 / (2.0 * fs * 0.001));
    // The attack coefficient is exp(-1/96) = 0.98964, so one sample only brings the gain down to
    // 0.99003.
    const double channelGain = aAttack + (1.0 - aAttack) * gain;
    // Makeup 10^((1 - 1/20) * 24 * 0.85 / 20).
    const double makeup = std::pow(10.0, 0.95 * 24.0 * 0.85 / 20.0);
    // The makeup is about 9.311, so the level before clipping is 9.311 * 0.5 * 0.99003 = 4.609.
    const double pre = makeup * x * channelGain;
    // The DC blocker passes the first sample; the clipper aims at the ceiling and moves with its 0.2 ms
    // attack.
    const double ceiling = std::pow(10.0, -0.8 / 20.0);
    const double aClipAttack = std::exp(-1.0 / (fs * 0.0002));
    // The target is 0.912 / 4.609 = 0.198, but one attack step with coefficient 0.90108 only
    // reaches 0.92065. The first sample therefore leaves at about 4.24, well above the ceiling.
    const double clipGain = aClipAttack + (1.0 - aClipAttack) * (ceiling / pre);
    const double expectedFirst = pre * clipGain;

    const auto settings = settingsWith(100.0f, 0.0f, 0.0f, 100.0f);
    CompressorChain chain;
    chain.prepare(fs, 64, settings);
    auto buffer = constantBuffer(2, (float)x, (float)x);
    {
        ScopedNoDenormals noDenormals;
        // Only one of the two samples is processed, so the state checked below is that after the
        // first sample.
        chain.process(buffer.getArrayOfWritePointers(), 2, 1, settings);
    }
    EXPECT_NEAR(chain.sidechainHighPass[0], highPassed, 1.0e-6);
    EXPECT_NEAR(chain.channelGain[0], channelGain, 1.0e-6);
    EXPECT_NEAR(chain.clipGain[0], clipGain, 1.0e-5);
    // The tolerance is wider than for the gains because the value is larger and collects the
    // rounding of every stage.
    EXPECT_NEAR(buffer.getSample(0, 0), expectedFirst, 1.0e-4);
    EXPECT_NEAR(buffer.getSample(1, 0), expectedFirst, 1.0e-4);
    EXPECT_NEAR(expectedFirst, 4.2435, 1.0e-3); // the figure worked out on paper

    // The peak holds start at this block's peaks.
    EXPECT_EQ(chain.inputPeakHold, 0.5f);
    EXPECT_NEAR(chain.outputPeakHold, expectedFirst, 1.0e-4);
}

// Compress 0 leaves the gain at 1, so only the DC blocker acts: out[n] = x * dcR^n for a constant x.
TEST(SignalChain, DcBlockerDecayDerivedByHand)
{
    // Punch 0 removes the delay, so output sample n belongs to input sample n.
    const auto settings = settingsWith(0.0f, 0.0f, 0.0f, 100.0f);
    CompressorChain chain;
    chain.prepare(48000.0, 64, settings);
    // Unequal levels of opposite sign show that each channel's blocker has its own state.
    auto buffer = constantBuffer(64, 0.5f, -0.25f);
    {
        ScopedNoDenormals noDenormals;
        chain.process(buffer.getArrayOfWritePointers(), 2, 64, settings);
    }
    // A 20 Hz factor of about 0.999583. After 63 samples 0.5 has decayed to about 0.4870.
    const double dcR = 1.0 - 20.0 / 48000.0;
    for (int n = 0; n < 64; ++n)
    {
        EXPECT_NEAR(buffer.getSample(0, n), 0.5 * std::pow(dcR, n), 1.0e-6) << n;
        EXPECT_NEAR(buffer.getSample(1, n), -0.25 * std::pow(dcR, n), 1.0e-6) << n;
    }
}

TEST(SignalChain, ClipperHoldsASteadyLoudToneAtTheCeiling)
{
    auto settings = settingsWith(0.0f, 0.0f, 0.0f, 100.0f);
    // 24 dB takes the 0.5 sine to a peak of about 7.9, far beyond what the clipper lets through.
    settings.outputGain = 24.0f;
    CompressorChain chain;
    chain.prepare(48000.0, 512, settings);
    SampleBuffer buffer(2, 48000);
    for (int n = 0; n < 48000; ++n)
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample(ch, n, 0.5f * std::sin(2.0f * (float)kPi * 220.0f * (float)n / 48000.0f));
    processInBlocks(chain, buffer, 512, settings);

    float peak = 0.0f;
    // The first half second is skipped, so the clipper's initial attack does not count as the
    // peak.
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 24000; n < 48000; ++n)
            peak = std::max(peak, std::abs(buffer.getSample(ch, n)));
    // Near the -0.8 dBFS ceiling (0.912) for a tone 18 dB louder: the gain, released a little around each
    // zero crossing, catches up within its 0.2 ms attack as the wave rises.
    EXPECT_GT(peak, 0.9f);
    // The attack takes time, so short overshoots above 0.912 are expected; the lower bound above
    // rules out a clipper that reduces too much.
    EXPECT_LT(peak, 0.97f);
}

// The samples sit exactly on the threshold, so the test also fixes the boundary: a level equal to
// it is not reduced.
TEST(SignalChain, ClipperLeavesLevelsBelowItsThresholdUntouched)
{
    const float threshold = exp10f(-1.6f / 20.0f);
    EXPECT_NEAR(threshold, 0.83176380f, 1.0e-7f);
    EXPECT_NEAR(exp10f(-0.8f / 20.0f), 0.91201085f, 1.0e-7f);

    const auto settings = settingsWith(30.0f, 0.0f, 0.0f, 0.0f); // dry only, no delay
    CompressorChain chain;
    chain.prepare(48000.0, 512, settings);
    SampleBuffer buffer(1, 512);
    // Alternating signs keep every sample's magnitude at the threshold while testing both
    // polarities.
    for (int n = 0; n < 512; ++n)
        buffer.setSample(0, n, (n % 2 == 0 ? 1.0f : -1.0f) * threshold);
    const auto input = buffer;
    processInBlocks(chain, buffer, 512, settings);
    EXPECT_TRUE(bitIdentical(buffer, input));
    // The gain must have stayed at exactly 1, not dipped and recovered.
    EXPECT_EQ(chain.clipGain[0], 1.0f);
}
