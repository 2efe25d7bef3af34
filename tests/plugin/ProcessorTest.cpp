// The processor through its host interface: characteristics, layouts, and the chain as processBlock runs it.
#include "ProcessorTestSupport.h"

#include <thread>

using namespace enginetest;

namespace
{
using Layout = juce::AudioProcessor::BusesLayout;

// Builds a layout with exactly one bus in each direction, matching the processor's bus counts. A
// disabled channel set still adds a bus, but one without channels.
Layout makeLayout(const juce::AudioChannelSet& input, const juce::AudioChannelSet& output)
{
    Layout layout;
    layout.inputBuses.add(input);
    layout.outputBuses.add(output);
    return layout;
}

// Position of the largest magnitude in a channel.
int peakPosition(const juce::AudioBuffer<float>& buffer, int channel)
{
    // The strict comparison below keeps the earliest of equal peaks, and an all-zero channel gives
    // position 0.
    int best = 0;
    for (int n = 1; n < buffer.getNumSamples(); ++n)
        if (std::abs(buffer.getSample(channel, n)) > std::abs(buffer.getSample(channel, best)))
            best = n;
    return best;
}

// Puts the same single sample in every channel of a silent buffer. Tests also call it with height
// 0 to get plain silence.
juce::AudioBuffer<float> makeImpulse(int numChannels, int numSamples, int position, float height)
{
    juce::AudioBuffer<float> buffer(numChannels, numSamples);
    buffer.clear();
    for (int ch = 0; ch < numChannels; ++ch)
        buffer.setSample(ch, position, height);
    return buffer;
}
} // namespace

TEST(Processor, ReportsItsCharacteristics)
{
    ZororevaVevuAudioProcessor processor;
    EXPECT_EQ(processor.getName(), "Zororeva Vevu");
    EXPECT_EQ(processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE(processor.acceptsMidi());
    EXPECT_FALSE(processor.producesMidi());
    EXPECT_FALSE(processor.isMidiEffect());
    EXPECT_TRUE(processor.hasEditor());
    EXPECT_EQ(processor.getLatencySamples(), 0);
    EXPECT_FALSE(processor.supportsDoublePrecisionProcessing());
    // Bypass is an ordinary parameter that processBlock acts on itself; it is not handed to the
    // host as the special bypass parameter.
    EXPECT_EQ(processor.getBypassParameter(), nullptr);

    ASSERT_EQ(processor.getBusCount(true), 1);
    ASSERT_EQ(processor.getBusCount(false), 1);
    EXPECT_EQ(processor.getBus(true, 0)->getName(), "Input");
    EXPECT_EQ(processor.getBus(false, 0)->getName(), "Output");
    EXPECT_EQ(processor.getBus(true, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ(processor.getBus(false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE(processor.getBus(true, 0)->isEnabledByDefault());
    EXPECT_TRUE(processor.getBus(false, 0)->isEnabledByDefault());

    processor.prepareToPlay(48000.0, 512);
    // Still 0 after preparing, although the default punch of 50 delays the audio by 120 samples at
    // this rate. The look-ahead is deliberately not part of the reported latency, and changing
    // that would change how hosts align the track.
    EXPECT_EQ(processor.getLatencySamples(), 0);
}

TEST(Processor, AcceptsMonoAndStereoWithMatchingInputOnly)
{
    ZororevaVevuAudioProcessor processor;
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto disabled = juce::AudioChannelSet::disabled();

    EXPECT_TRUE(processor.isBusesLayoutSupported(makeLayout(mono, mono)));
    EXPECT_TRUE(processor.isBusesLayoutSupported(makeLayout(stereo, stereo)));

    EXPECT_FALSE(processor.isBusesLayoutSupported(makeLayout(stereo, mono)));
    EXPECT_FALSE(processor.isBusesLayoutSupported(makeLayout(mono, stereo)));
    EXPECT_FALSE(processor.isBusesLayoutSupported(makeLayout(disabled, stereo)));
    EXPECT_FALSE(processor.isBusesLayoutSupported(makeLayout(disabled, mono)));
    EXPECT_FALSE(processor.isBusesLayoutSupported(makeLayout(disabled, disabled)));
    // Equal input and output sets are not enough: more than two channels is refused even when both
    // sides match.
    EXPECT_FALSE(processor.isBusesLayoutSupported(
        makeLayout(juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::create5point1())));
    EXPECT_FALSE(
        processor.isBusesLayoutSupported(makeLayout(stereo, juce::AudioChannelSet::create5point1())));
    EXPECT_FALSE(processor.isBusesLayoutSupported(
        makeLayout(juce::AudioChannelSet::createLCR(), juce::AudioChannelSet::createLCR())));

    // The checks above only ask whether a layout would be accepted, whereas setBusesLayout applies
    // it. The channel count proves that the mono layout took effect, and the mismatched one must
    // then be turned down here too.
    EXPECT_TRUE(processor.setBusesLayout(makeLayout(mono, mono)));
    EXPECT_EQ(processor.getTotalNumInputChannels(), 1);
    EXPECT_FALSE(processor.setBusesLayout(makeLayout(stereo, mono)));
}

TEST(Processor, BypassLeavesTheBufferBitIdenticalAndMetersFollowTheInput)
{
    ZororevaVevuAudioProcessor processor;
    // Heavy compression and crush would change the buffer clearly if any part of the chain still
    // ran while bypassed.
    setParameter(processor, "compress", 100.0f);
    setParameter(processor, "crush", 100.0f);
    setParameter(processor, "bypass", 1.0f);
    processor.prepareToPlay(48000.0, 512);

    auto buffer = makeBuffer(2, 512, 48000.0, 0.5f); // peaks below 0.7
    // Negative and in the second channel, so the meter has to look at magnitudes and at both
    // channels to report 0.97.
    buffer.setSample(1, 100, -0.97f);                // the block's peak, in the second channel
    // Arithmetic with denormals switched off would turn this sample into zero, so it survives only
    // if the bypass leaves the memory alone.
    buffer.setSample(0, 200, 1.0e-40f);              // a denormal passes too
    const auto original = buffer;

    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);
    EXPECT_TRUE(bitIdentical(buffer, original));
    EXPECT_NEAR(processor.getInputLevel(), 0.97f, 1.0e-3f);
    EXPECT_NEAR(processor.getOutputLevel(), 0.97f, 1.0e-3f);

    // A quiet bypassed block: the held peak decays by exp(-512 / (48000 * 0.3)) per block.
    juce::AudioBuffer<float> quiet(2, 512);
    quiet.clear();
    quiet.setSample(0, 3, 0.01f);
    processor.processBlock(quiet, midi);
    // The factor is exp(-512 / 14400) = 0.965, so the meter should read about 0.936. The new
    // block's own peak of 0.01 is far lower, which means the decayed hold wins.
    const float decay = std::exp(512.0f / (48000.0f * -0.3f));
    EXPECT_NEAR(processor.getInputLevel(), 0.97f * decay, 1.0e-3f);
    EXPECT_EQ(quiet.getSample(0, 3), 0.01f);
}

TEST(Processor, BypassPassesEveryChannelOfAWiderBufferUntouched)
{
    ZororevaVevuAudioProcessor processor;
    setParameter(processor, "bypass", 1.0f);
    processor.prepareToPlay(44100.0, 256);
    // Four channels are more than any layout the processor accepts. The buffer is passed straight
    // to processBlock, which must cope with the width it is given.
    auto buffer = makeBuffer(4, 256, 44100.0);
    const auto original = buffer;
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);
    EXPECT_TRUE(bitIdentical(buffer, original));
}

TEST(Processor, ChannelsBeyondTheSecondAreNeitherReadNorWritten)
{
    ZororevaVevuAudioProcessor processor;
    processor.prepareToPlay(48000.0, 512);
    auto buffer = makeBuffer(3, 512, 48000.0);
    const auto original = buffer;
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);
    // Only the third channel is compared, byte for byte. The first two go through the chain and
    // are expected to change.
    EXPECT_EQ(std::memcmp(buffer.getReadPointer(2), original.getReadPointer(2), 512 * sizeof(float)), 0);
}

// The look-ahead delay, seen through a dry-only mix: an impulse comes out d samples later, untouched.
struct DelayCase
{
    double sampleRate;
    float punch;
    // In samples. The numbers fit 5 ms at full punch, scaled by the knob and rounded up: at 44100
    // Hz, punch 50 gives 110.25 samples and thus 111, and punch 100 gives 220.5 and thus 221.
    int expectedDelay;

    friend void PrintTo(const DelayCase& testCase, std::ostream* out)
    {
        *out << testCase.sampleRate << "Hz_punch" << testCase.punch;
    }
};

// Both tests below run once for each listed case, so the dry and the wet path are held to the same
// delays.
class PunchDelay : public ::testing::TestWithParam<DelayCase>
{
};

TEST_P(PunchDelay, ImpulseThroughDryMixComesOutDelayed)
{
    const auto [sampleRate, punch, expectedDelay] = GetParam();
    ZororevaVevuAudioProcessor processor;
    setParameter(processor, "punch", punch);
    // With the mix at 0 the output is the dry path alone, which must be delayed as well; otherwise
    // dry and wet would be out of step at any setting in between.
    setParameter(processor, "mix", 0.0f);
    processor.prepareToPlay(sampleRate, 512);

    auto buffer = makeImpulse(2, 1024, 50, 0.5f);
    processInBlocks(processor, buffer, 512);
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ(peakPosition(buffer, ch), 50 + expectedDelay);
        // Exact equality is possible because the dry path only moves the sample and does no
        // arithmetic that changes it.
        EXPECT_EQ(buffer.getSample(ch, 50 + expectedDelay), 0.5f);
    }
}

TEST_P(PunchDelay, ImpulseThroughCompressZeroPeaksAtTheSameDelay)
{
    const auto [sampleRate, punch, expectedDelay] = GetParam();
    ZororevaVevuAudioProcessor processor;
    setParameter(processor, "punch", punch);
    // No compression, but the mix stays at its default of 100, so this time the impulse travels
    // through the wet path.
    setParameter(processor, "compress", 0.0f);
    processor.prepareToPlay(sampleRate, 512);

    // Sample 300 plus a delay of 240 is 540, in the second block of 512, so at the longest delay
    // the look-ahead must also carry audio across a block border.
    auto buffer = makeImpulse(2, 1024, 300, 0.5f);
    processInBlocks(processor, buffer, 512);
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ(peakPosition(buffer, ch), 300 + expectedDelay);
        // The wet path computes with the sample instead of just moving it, hence a small tolerance
        // where the dry test has none.
        EXPECT_NEAR(buffer.getSample(ch, 300 + expectedDelay), 0.5f, 1.0e-5f);
    }
}

INSTANTIATE_TEST_SUITE_P(Engine, PunchDelay,
                         ::testing::Values(DelayCase{48000.0, 0.0f, 0}, DelayCase{48000.0, 50.0f, 120},
                                           DelayCase{48000.0, 100.0f, 240}, DelayCase{44100.0, 0.0f, 0},
                                           DelayCase{44100.0, 50.0f, 111}, DelayCase{44100.0, 100.0f, 221}));

TEST(Processor, FullScaleSquareSettlesAtTheClipperCeiling)
{
    ZororevaVevuAudioProcessor processor;
    setParameter(processor, "compress", 0.0f);
    setParameter(processor, "crush", 0.0f);
    setParameter(processor, "mix", 100.0f);
    processor.prepareToPlay(48000.0, 512);

    // One second, long enough for the clipper and the DC blocker to settle before the last 4800
    // samples are measured.
    const int numSamples = 48000;
    juce::AudioBuffer<float> buffer(2, numSamples);
    for (int n = 0; n < numSamples; ++n)
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample(ch, n, (n / 24) % 2 == 0 ? 1.0f : -1.0f); // 1 kHz at 48 kHz

    processInBlocks(processor, buffer, 512);

    // Over the last 100 ms the magnitude peaks at the -0.8 dBFS ceiling (0.912) after every edge and sags
    // by about 1 % over each half period, the DC blocker's droop that the 50 ms clipper release lets through.
    float highest = 0.0f, lowest = 2.0f;
    // Both limits are needed: the highest magnitude shows that nothing exceeds the ceiling, and
    // the lowest that the flat parts of the wave do not sag too far below it.
    for (int ch = 0; ch < 2; ++ch)
        for (int n = numSamples - 4800; n < numSamples; ++n)
        {
            const float magnitude = std::abs(buffer.getSample(ch, n));
            highest = std::max(highest, magnitude);
            lowest = std::min(lowest, magnitude);
        }
    EXPECT_NEAR(highest, 0.912f, 0.002f);
    EXPECT_GT(lowest, 0.90f);
    EXPECT_NEAR(processor.getOutputLevel(), 0.912f, 0.01f);
}

TEST(Processor, MonoBufferIsProcessedAsOneChannel)
{
    ZororevaVevuAudioProcessor mono;
    // The layout has to be in place before prepareToPlay, and the test stops if it is refused
    // because everything after it assumes one channel.
    ASSERT_TRUE(
        mono.setBusesLayout(makeLayout(juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono())));
    setParameter(mono, "compress", 80.0f);
    setParameter(mono, "punch", 90.0f);
    mono.prepareToPlay(48000.0, 512);

    ZororevaVevuAudioProcessor stereo;
    setParameter(stereo, "compress", 80.0f);
    setParameter(stereo, "punch", 90.0f);
    stereo.prepareToPlay(48000.0, 512);

    // Mono equals stereo with identical channels (correlation 1, equal gains) up to rounding.
    auto monoBuffer = makeBuffer(1, 24000, 48000.0, 0.8f);
    juce::AudioBuffer<float> stereoBuffer(2, 24000);
    stereoBuffer.copyFrom(0, 0, monoBuffer, 0, 0, 24000);
    stereoBuffer.copyFrom(1, 0, monoBuffer, 0, 0, 24000);
    // Processing overwrites the buffer, so the untouched input is kept for measuring how much the
    // audio changed.
    const auto input = monoBuffer;

    processInBlocks(mono, monoBuffer, 512);
    processInBlocks(stereo, stereoBuffer, 512);

    ASSERT_TRUE(allFinite(monoBuffer));
    // The difference between the two results should be tiny and the change against the input
    // large. Without the second measure, two processors that did nothing at all would pass.
    float largestDifference = 0.0f, largestChange = 0.0f;
    for (int n = 0; n < 24000; ++n)
    {
        largestDifference =
            std::max(largestDifference, std::abs(monoBuffer.getSample(0, n) - stereoBuffer.getSample(0, n)));
        largestChange = std::max(largestChange, std::abs(monoBuffer.getSample(0, n) - input.getSample(0, n)));
    }
    EXPECT_LT(largestDifference, 1.0e-5f);
    EXPECT_GT(largestChange, 0.05f); // it was compressed
    EXPECT_GT(mono.getInputLevel(), 0.1f);
}

TEST(Processor, NanInOneChannelLeavesTheMetersFinite)
{
    ZororevaVevuAudioProcessor processor;
    processor.prepareToPlay(48000.0, 512);
    auto buffer = makeBuffer(2, 512, 48000.0, 0.7f);
    for (int n = 0; n < 512; ++n)
        buffer.setSample(1, n, std::numeric_limits<float>::quiet_NaN());

    juce::MidiBuffer midi;
    for (int block = 0; block < 4; ++block)
    {
        // A fresh copy for each block, since processBlock works in place and the test wants the
        // same NaN-filled channel to enter every time.
        auto copy = buffer;
        processor.processBlock(copy, midi);
        EXPECT_TRUE(std::isfinite(processor.getInputLevel()));
        EXPECT_TRUE(std::isfinite(processor.getOutputLevel()));
    }
    // The left channel is still valid audio, so the meter must ignore the NaN channel and go on
    // showing the other; a meter stuck at 0 would be finite but fails here.
    EXPECT_GT(processor.getInputLevel(), 0.1f);
}

TEST(Processor, BlockBeforePrepareToPlayRunsUndelayedAt44100)
{
    ZororevaVevuAudioProcessor processor;
    setParameter(processor, "punch", 100.0f);
    auto buffer = makeImpulse(2, 256, 10, 0.5f);
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);
    EXPECT_TRUE(allFinite(buffer));
    // Full punch would mean a delay of 221 samples at 44100 Hz. Before the first prepareToPlay
    // there is none, so the impulse stays at sample 10.
    EXPECT_EQ(peakPosition(buffer, 0), 10);
    EXPECT_EQ(peakPosition(buffer, 1), 10);
    EXPECT_GT(processor.getInputLevel(), 0.4f);

    // The meter decay of that block used 44100 Hz: a 0.5 peak held from nothing is the peak itself.
    auto silence = makeImpulse(2, 441, 0, 0.0f);
    // The silent block has no peak of its own, so the meter shows only the decayed hold: 441
    // samples are 10 ms, and 0.5 * exp(-0.01 / 0.3) is about 0.484. A different assumed rate would
    // shift that number.
    processor.processBlock(silence, midi);
    EXPECT_NEAR(processor.getInputLevel(), 0.5f * std::exp(441.0f / (44100.0f * -0.3f)), 2.0e-3f);
}

TEST(Processor, EmptyBlocksChangeNothing)
{
    ZororevaVevuAudioProcessor processor;
    processor.prepareToPlay(48000.0, 512);
    juce::MidiBuffer midi;
    // A buffer can be empty in two ways, without samples or without channels. In both cases there
    // is no peak to take, and the meter must stay at exactly 0.
    juce::AudioBuffer<float> noSamples(2, 0);
    processor.processBlock(noSamples, midi);
    juce::AudioBuffer<float> noChannels(0, 64);
    processor.processBlock(noChannels, midi);
    EXPECT_EQ(processor.getInputLevel(), 0.0f);
}

TEST(Processor, ConstantSettingsGiveTheSameAudioWhateverTheBlockSize)
{
    // This is 72000 samples, or one and a half seconds.
    const int numSamples = 3 * 48000 / 2;
    const auto input = makeBuffer(2, numSamples, 48000.0, 0.9f);

    // Each call builds a new processor with the same settings, so the renders differ in block size
    // alone and no filter or envelope state leaks from one into the next.
    const auto render = [&](int blockSize)
    {
        ZororevaVevuAudioProcessor processor;
        setParameter(processor, "compress", 70.0f);
        setParameter(processor, "punch", 85.0f);
        setParameter(processor, "crush", 80.0f);
        setParameter(processor, "inputGain", 6.0f);
        setParameter(processor, "mix", 90.0f);
        // Always prepared for 512, even when the blocks are 4096 samples long. The chain must
        // therefore also handle blocks larger than the announced maximum.
        processor.prepareToPlay(48000.0, 512);
        auto buffer = input;
        processInBlocks(processor, buffer, blockSize);
        return buffer;
    };

    const auto reference = render(512);
    ASSERT_TRUE(allFinite(reference));
    // Sizes such as 7 and 500 put the borders in other places than the reference does.
    // Bit-identical output means that nothing in the chain may be updated once per block or depend
    // on where a block ends.
    for (int blockSize : {1, 7, 64, 500, 512, 4096})
        EXPECT_TRUE(bitIdentical(render(blockSize), reference)) << "block size " << blockSize;
}

TEST(Processor, LevelsDecayAfterProcessingStops)
{
    ZororevaVevuAudioProcessor processor;
    EXPECT_EQ(processor.getInputLevel(), 0.0f); // nothing processed: the stored level, unchanged

    // With bypass on, the meter's peak is the impulse height itself, which gives an exact starting
    // value of 0.5.
    setParameter(processor, "bypass", 1.0f);
    processor.prepareToPlay(48000.0, 512);
    auto buffer = makeImpulse(2, 512, 0, 0.5f);
    juce::MidiBuffer midi;

    // The moment when the level is published lies somewhere between these two readings, and the
    // moment when it is read lies between the second pair further down. The test uses these
    // brackets instead of assuming an exact sleep time.
    const double before = juce::Time::getMillisecondCounterHiRes();
    processor.processBlock(buffer, midi);
    const double after = juce::Time::getMillisecondCounterHiRes();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    const double readStart = juce::Time::getMillisecondCounterHiRes();
    const float input = processor.getInputLevel();
    const float output = processor.getOutputLevel();
    const double readEnd = juce::Time::getMillisecondCounterHiRes();

    // e^(-t / 0.3 s) with t between the shortest and the longest possible elapsed time.
    const float highest = 0.5f * (float)std::exp((readStart - after) * 0.001 / -0.3);
    const float lowest = 0.5f * (float)std::exp((readEnd - before) * 0.001 / -0.3);
    EXPECT_LE(input, highest * 1.0001f);
    EXPECT_GE(input, lowest * 0.9999f);
    EXPECT_LE(output, highest * 1.0001f);
    EXPECT_GE(output, lowest * 0.9999f);
    // A sleep lasts at least 300 ms, after which 0.5 has fallen to about 0.184, below the limit of
    // 0.2. This fails if the level stays put, even if the bounds above were worked out wrongly.
    EXPECT_LT(input, 0.5f * 0.4f); // about e^-1 after 300 ms
}

TEST(Processor, PrepareToPlayStartsTheMeterClock)
{
    ZororevaVevuAudioProcessor processor;
    setParameter(processor, "bypass", 1.0f);
    processor.prepareToPlay(48000.0, 512);
    auto buffer = makeImpulse(2, 512, 0, 0.5f);
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);

    // Preparing again keeps the published levels but restarts their clock and the peak holds.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    processor.prepareToPlay(48000.0, 512);
    // Had the clock kept running, 100 ms would have brought the level down to about 0.36. A
    // reading near 0.5 shows that preparing restarted it.
    EXPECT_GT(processor.getInputLevel(), 0.49f);
    auto silence = makeImpulse(2, 512, 0, 0.0f);
    processor.processBlock(silence, midi);
    // A surviving peak hold would still give about 0.48 after this silent block, so exactly 0
    // means that the hold was cleared.
    EXPECT_EQ(processor.getInputLevel(), 0.0f);
}

TEST(Processor, GainReductionIsTheDeeperChannelsCompressorGainAfterTheBlock)
{
    struct Case
    {
        int numChannels;
        bool bypassed;
    };

    // Stereo needs the deeper of two gains, mono has just one, and the bypassed case must report 0
    // whatever the compressor would have done.
    for (const auto& c : {Case{2, false}, Case{1, false}, Case{2, true}})
    {
        const auto channelSet =
            c.numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        ZororevaVevuAudioProcessor processor;
        ASSERT_TRUE(processor.setBusesLayout(makeLayout(channelSet, channelSet)));
        setParameter(processor, "compress", 80.0f);
        setParameter(processor, "bypass", c.bypassed ? 1.0f : 0.0f);
        processor.prepareToPlay(48000.0, 512);
        // Each case has a new processor, so the value before any audio must be exactly 0.
        EXPECT_EQ(processor.getGainReduction(), 0.0f) << "nothing processed yet";

        // The same audio through a chain of our own, with the processor's own values of the settings.
        ChainSettings settings;
        // Read back from the processor so that both chains get the same stored value, including
        // its rounding to the parameter's step. The other settings keep the defaults of
        // ChainSettings, which have to agree with the parameter defaults.
        settings.compress = processor.apvts.getRawParameterValue("compress")->load();
        CompressorChain chain;
        chain.prepare(48000.0, 512, settings);

        // A louder left channel, so the two channels' gains can differ.
        auto buffer = makeBuffer(c.numChannels, 24000, 48000.0, 0.9f);
        if (c.numChannels == 2)
            buffer.applyGain(1, 0, buffer.getNumSamples(), 0.3f);
        // Copied before the processor overwrites the buffer, so that both chains start from the
        // same samples.
        auto reference = buffer;
        processInBlocks(processor, buffer, 512);
        const float reduction = processor.getGainReduction();

        // The second chain is fed in the same blocks of 512 as the processor. As 24000 is not a
        // multiple of 512, the last block has only 448 samples, hence the minimum.
        for (int start = 0; start < reference.getNumSamples(); start += 512)
        {
            juce::AudioBuffer<float> block(reference.getArrayOfWritePointers(), c.numChannels, start,
                                           std::min(512, reference.getNumSamples() - start));
            // Denormals are switched off around the call so that very small values are treated as
            // zero in this chain too.
            juce::ScopedNoDenormals noDenormals;
            chain.processFast(block.getArrayOfWritePointers(), c.numChannels, block.getNumSamples(),
                              settings);
        }

        // Checked and left before the comparison, because the reference chain did compress this
        // audio and its gain says nothing about a bypassed processor.
        if (c.bypassed)
        {
            EXPECT_EQ(reduction, 0.0f) << "a bypassed chain applies no gain";
            continue;
        }

        // The smaller gain is the deeper reduction. With gains of 0.5 and 0.7, the 0.5 counts and
        // gives -20 * log10(0.5), about 6 dB, as a positive number.
        const float gain =
            c.numChannels == 2 ? std::min(chain.channelGain[0], chain.channelGain[1]) : chain.channelGain[0];
        const float expected = -20.0f * std::log10(gain);
        // Makes sure that the comparison means something: if both chains left the audio alone,
        // both values would be 0 and would match.
        EXPECT_GT(expected, 3.0f) << c.numChannels << " channels: the signal is compressed";
        // Read within a millisecond of the last block, so the fall after it is below 0.5 %.
        EXPECT_NEAR(reduction, expected, expected * 0.005f) << c.numChannels << " channels";
    }
}
