// The fast form of the chain against the reference form: the same input through two chains, one with
// process() and one with processFast(), must give the same output within 1e-5 sample by sample (relative
// to samples above full scale), on varied programme, rates, channel counts, settings and mid-stream
// changes; for each build of the fast form that the processor can run.
#include "FactoryPresets.h"
#include "ProgrammeMaterial.h"
#include "SignalChain.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

namespace
{
// About -100 dB below full scale. A float step just under 1.0 is about 6e-8, so this leaves room
// for rounding that differs when operations are ordered or fused differently, but not for a
// different result.
constexpr float kTolerance = 1.0e-5f;

enum class Material
{
    programme, // drums, bass and noise
    bass,
    noise,
    square // full-scale 1 kHz
};

juce::AudioBuffer<float> makeMaterial(Material material, int numChannels, double sampleRate, double seconds)
{
    // Rounds down to whole samples; 1.5 seconds at 48000 Hz are 72000 samples per channel.
    const int numSamples = (int)(sampleRate * seconds);
    if (material == Material::programme)
        return ProgrammeMaterial::makeDrumsBassNoise(numChannels, numSamples, sampleRate, 7);

    juce::AudioBuffer<float> audio(numChannels, numSamples);
    // One source serves all channels and is read once per channel and sample, so left and right
    // receive successive values rather than the same signal.
    ProgrammeMaterial::NoiseSource noise(11);
    for (int n = 0; n < numSamples; ++n)
    {
        const double t = n / sampleRate;
        for (int ch = 0; ch < numChannels; ++ch)
        {
            double value = 0.0;
            switch (material)
            {
                case Material::bass:
                    // The channels run at 55 and 55.5 Hz, so they drift through all phase
                    // relations every 2 seconds. The second factor moves the level between 0 and
                    // 0.5 at 0.7 Hz, which makes the compressor both grip and release.
                    value = 0.5 * std::sin(2.0 * juce::MathConstants<double>::pi * (55.0 + 0.5 * ch) * t) *
                            (0.5 + 0.5 * std::sin(2.0 * juce::MathConstants<double>::pi * 0.7 * t));
                    break;
                case Material::noise:
                    value = 0.4 * noise.next();
                    break;
                case Material::square:
                    // At 48000 Hz a period has 48 samples, about 24 high and 24 low; at 44100 Hz
                    // it has 44.1, so the edges shift against the sample grid.
                    value = std::fmod(t * 1000.0, 1.0) < 0.5 ? 1.0 : -1.0;
                    break;
                // Already returned above; the case is there to keep the switch complete.
                case Material::programme:
                    break;
            }
            audio.setSample(ch, n, (float)value);
        }
    }
    return audio;
}

// The order of the indices must match the order of the values in the preset table. The index must
// be below kNumFactoryPresets, and bypass keeps its default because a preset does not set it.
ChainSettings presetSettings(int index)
{
    const auto& v = kFactoryPresets[(std::size_t)index].values;
    ChainSettings s;
    s.inputGain = v[0];
    s.compress = v[1];
    s.punch = v[2];
    s.crush = v[3];
    s.outputGain = v[4];
    s.mix = v[5];
    s.autoMakeup = v[6];
    s.autoTrim = v[7];
    return s;
}

// Output gain, the two automatic gains and bypass stay at the ChainSettings defaults.
ChainSettings settingsOf(float compress, float punch, float crush, float mix = 100.0f, float inputGain = 0.0f)
{
    ChainSettings s;
    s.compress = compress;
    s.punch = punch;
    s.crush = crush;
    s.mix = mix;
    s.inputGain = inputGain;
    return s;
}

// The tests fill this by position, so a new field belongs at the end or every list of values
// shifts.
struct Scenario
{
    std::string name;
    Material material;
    int numChannels;
    double sampleRate;
    ChainSettings settings;
    // With the default block size, 1.5 seconds at 48000 Hz give 140 full blocks and a last one of
    // 320 samples, so a short block is covered too.
    double seconds = 1.5;
    int blockSize = 512;
    // Settings for block b, when they change mid-stream.
    std::function<ChainSettings(int block, const ChainSettings&)> automation = {};
};

struct Difference
{
    float largest = 0.0f;
    long long samples = 0;
    // Names the place of a sample difference. A larger difference in the peak holds raises the
    // largest value but leaves this text as it was.
    std::string where;
};

// |a - b|, relative above full scale: absurd input can leave samples and peak holds far above it for a
// few milliseconds, until the clipper's gain has fallen, and there 1e-5 is below one ulp. 0 when both
// are the same or NaN, infinite when only one is NaN.
float differenceOf(float a, float b)
{
    // The equality test also covers two equal infinities, whose difference would be NaN.
    if (a == b || (std::isnan(a) && std::isnan(b)))
        return 0.0f;
    if (std::isnan(a) || std::isnan(b))
        return std::numeric_limits<float>::infinity();
    // Up to full scale the divisor is 1 and the difference is absolute. Above it the reference
    // sample divides: 1000 against 1000.005 gives about 5e-6 and passes.
    return std::abs(a - b) / std::max(1.0f, std::abs(a));
}

// Runs the material through both forms in blocks and returns the largest difference sample by sample
// (and in the peak holds, which feed the meters).
Difference compareForms(const Scenario& scenario, const juce::AudioBuffer<float>& input,
                        CompressorChain::FastPath path)
{
    CompressorChain reference, fast;
    // The build is chosen before prepare; apart from this and the process call, both chains are
    // treated alike.
    fast.fastPath = path;
    reference.prepare(scenario.sampleRate, scenario.blockSize, scenario.settings);
    fast.prepare(scenario.sampleRate, scenario.blockSize, scenario.settings);

    // Both forms work in place on their own copy, so neither sees the other's output and the input
    // stays as it was.
    juce::AudioBuffer<float> a(input), b(input);
    Difference difference;
    int block = 0;
    for (int start = 0; start < input.getNumSamples(); start += scenario.blockSize, ++block)
    {
        const int length = std::min(scenario.blockSize, input.getNumSamples() - start);
        const auto settings =
            scenario.automation ? scenario.automation(block, scenario.settings) : scenario.settings;

        // These buffers refer to the samples of a and b from start on and copy nothing, so the
        // processed blocks end up in the full buffers.
        juce::AudioBuffer<float> blockA(a.getArrayOfWritePointers(), a.getNumChannels(), start, length);
        juce::AudioBuffer<float> blockB(b.getArrayOfWritePointers(), b.getNumChannels(), start, length);
        // The bypass call takes read pointers, so the audio of this block stays equal in both.
        // What it tests is the state that each chain carries into the following blocks, along with
        // the peak holds.
        if (settings.bypass >= 0.5f)
        {
            reference.processBypass(blockA.getArrayOfReadPointers(), blockA.getNumChannels(), length);
            fast.processBypass(blockB.getArrayOfReadPointers(), blockB.getNumChannels(), length);
        }
        else
        {
            reference.process(blockA.getArrayOfWritePointers(), blockA.getNumChannels(), length, settings);
            fast.processFast(blockB.getArrayOfWritePointers(), blockB.getNumChannels(), length, settings);
        }

        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            for (int n = start; n < start + length; ++n)
            {
                const float d = differenceOf(a.getSample(ch, n), b.getSample(ch, n));
                ++difference.samples;
                if (!(d <= difference.largest))
                {
                    difference.largest = d;
                    difference.where = "channel " + std::to_string(ch) + " sample " + std::to_string(n);
                }
            }
        // Compared after each block, since a later peak could hide a difference that existed for a
        // moment.
        difference.largest =
            std::max({difference.largest, differenceOf(reference.getInputPeakHold(), fast.getInputPeakHold()),
                      differenceOf(reference.getOutputPeakHold(), fast.getOutputPeakHold())});
    }
    return difference;
}

using FastPath = CompressorChain::FastPath;

class FastChainEquivalence : public ::testing::TestWithParam<FastPath>
{
protected:
    // GoogleTest builds a new fixture object for each test, so the running maximum has to be
    // static. It is reset before the first test of the suite and printed after the last.
    static void SetUpTestSuite() { largestOverall = 0.0f; }
    static void TearDownTestSuite()
    {
        std::cout << "largest difference between the fast and the reference form: " << largestOverall
                  << std::endl;
    }

    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running, so AVX2 code is not executed on a
        // processor without it. The sse2 instance is not skipped.
        if (GetParam() == FastPath::avx2 && CompressorChain::fastestPathAvailable() != FastPath::avx2)
            GTEST_SKIP() << "this processor has no AVX2 and FMA";
    }

    // For the tests that drive the chain themselves instead of going through compareForms.
    CompressorChain makeFastChain() const
    {
        CompressorChain chain;
        chain.fastPath = GetParam();
        return chain;
    }

    void expectEquivalent(const std::vector<Scenario>& scenarios)
    {
        // Sets the processor's denormal handling for both forms alike and restores it on leaving
        // the scope. Without it tiny decaying values could differ between the two for reasons
        // outside the chain.
        const juce::ScopedNoDenormals noDenormals; // as processBlock runs the chain
        for (const auto& scenario : scenarios)
        {
            const auto input =
                makeMaterial(scenario.material, scenario.numChannels, scenario.sampleRate, scenario.seconds);
            const auto difference = compareForms(scenario, input, GetParam());
            // Recorded before the check, so the printed maximum includes failing scenarios; the
            // check itself does not stop the ones that follow.
            largestOverall = std::max(largestOverall, difference.largest);
            EXPECT_LE(difference.largest, kTolerance) << scenario.name << " at " << difference.where;
        }
    }

    static float largestOverall;
};

float FastChainEquivalence::largestOverall = 0.0f;

TEST_P(FastChainEquivalence, EveryFactoryPresetOnProgramme)
{
    std::vector<Scenario> scenarios;
    for (int i = 0; i < kNumFactoryPresets; ++i)
        scenarios.push_back(
            {kFactoryPresets[(std::size_t)i].name, Material::programme, 2, 48000.0, presetSettings(i)});
    expectEquivalent(scenarios);
}

TEST_P(FastChainEquivalence, SampleRatesChannelCountsAndMaterials)
{
    std::vector<Scenario> scenarios;
    // Four rates by two channel counts give eight scenarios, kept to 1 second because 192000 Hz
    // already means 192000 samples per channel.
    for (double rate : {44100.0, 48000.0, 96000.0, 192000.0})
        for (int channels : {1, 2})
            scenarios.push_back(
                {"programme " + std::to_string((int)rate) + " Hz, " + std::to_string(channels) + " ch",
                 Material::programme, channels, rate, ChainSettings{}, 1.0});

    scenarios.push_back({"bass, defaults", Material::bass, 2, 48000.0, ChainSettings{}});
    scenarios.push_back({"noise, defaults", Material::noise, 2, 44100.0, ChainSettings{}});
    scenarios.push_back(
        {"mono bass, Compress 90", Material::bass, 1, 96000.0, settingsOf(90.0f, 70.0f, 40.0f)});
    // Compress 0: no reduction, the square wave only meets the safety clipper.
    scenarios.push_back({"square, Compress 0", Material::square, 2, 48000.0, settingsOf(0.0f, 50.0f, 0.0f)});
    scenarios.push_back(
        {"square, hard knee", Material::square, 2, 48000.0, settingsOf(100.0f, 100.0f, 100.0f)});
    scenarios.push_back(
        {"square, mono, Mix 40", Material::square, 1, 44100.0, settingsOf(60.0f, 20.0f, 30.0f, 40.0f)});
    expectEquivalent(scenarios);
}

TEST_P(FastChainEquivalence, CrushAboveSeventyPercent)
{
    std::vector<Scenario> scenarios;
    // 71 lies just past the boundary in the test's name and 100 is the end of the range. Each
    // value is paired with a low and a high Punch, with 6 of input gain to drive the chain harder.
    for (float crush : {71.0f, 85.0f, 100.0f})
        for (float punch : {10.0f, 90.0f})
            scenarios.push_back(
                {"Crush " + std::to_string((int)crush) + ", Punch " + std::to_string((int)punch),
                 Material::programme, 2, 48000.0, settingsOf(75.0f, punch, crush, 100.0f, 6.0f)});
    scenarios.push_back(
        {"Crush 100 on noise", Material::noise, 2, 48000.0, settingsOf(100.0f, 100.0f, 100.0f)});
    scenarios.push_back(
        {"Crush 100 on bass, mono", Material::bass, 1, 192000.0, settingsOf(80.0f, 60.0f, 100.0f)});
    expectEquivalent(scenarios);
}

TEST_P(FastChainEquivalence, ParameterChangesMidStream)
{
    // Every 12 blocks the settings jump: through the presets, with Crush, Input and Auto Makeup swept and
    // bypass switched on for a block now and then; odd block sizes move the block boundaries.
    const auto automation = [](int block, const ChainSettings&)
    {
        // Twelve blocks of 512 at 48000 Hz last 128 ms, after which the next preset is taken,
        // wrapping round at the end of the table.
        auto s = presetSettings((block / 12) % kNumFactoryPresets);
        // Steps by 7 modulo 101: 0, 7, up to 98, then 4. As 101 is prime, all whole values from 0
        // to 100 occur before the sequence repeats.
        s.crush = (float)((block * 7) % 101);
        // Cycles through -6, -3, 0, 3 and 6.
        s.inputGain = (float)((block % 5) * 3 - 6);
        s.autoMakeup = (block / 30) % 2 == 0 ? 1.0f : 0.0f;
        // Blocks 16, 33, 50 and so on are bypassed. Seventeen shares no factor with twelve, so the
        // bypass falls at shifting points within a preset's stretch.
        s.bypass = block % 17 == 16 ? 1.0f : 0.0f;
        return s;
    };
    std::vector<Scenario> scenarios;
    // Size 1 changes block with each sample, so its run is cut to 0.25 seconds, still 12000
    // blocks. Sizes 37 and 1500 are not multiples of a vector width, which leaves remainders for
    // the fast form to handle.
    for (int blockSize : {1, 37, 512, 1500})
        scenarios.push_back({"block size " + std::to_string(blockSize), Material::programme, 2, 48000.0,
                             ChainSettings{}, blockSize == 1 ? 0.25 : 3.0, blockSize, automation});
    scenarios.push_back(
        {"mono, block size 300", Material::programme, 1, 44100.0, ChainSettings{}, 3.0, 300, automation});
    expectEquivalent(scenarios);
}

TEST_P(FastChainEquivalence, BeforePrepareAndAfterNonFiniteInput)
{
    const juce::ScopedNoDenormals noDenormals;

    // Before any prepare: no delay line, the construction values, 44100 Hz.
    {
        CompressorChain reference;
        CompressorChain fast = makeFastChain();
        auto a = makeMaterial(Material::programme, 2, 44100.0, 0.2);
        auto b = a;
        const ChainSettings settings;
        reference.process(a.getArrayOfWritePointers(), 2, a.getNumSamples(), settings);
        fast.processFast(b.getArrayOfWritePointers(), 2, b.getNumSamples(), settings);
        // The assertion ends the test at the first differing sample, rather than reporting
        // thousands that follow from it.
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < a.getNumSamples(); ++n)
                ASSERT_NEAR(a.getSample(ch, n), b.getSample(ch, n), kTolerance)
                    << "before prepare, sample " << n;
    }

    // NaN, infinities and absurdly large finite samples: both forms take them as silence or the bound.
    Scenario scenario{"non-finite input", Material::programme, 2, 48000.0, presetSettings(1)};
    // compareForms takes the audio separately and does not read the scenario's material or length,
    // so this edited buffer is what both chains receive.
    auto input = makeMaterial(Material::programme, 2, 48000.0, 1.0);
    input.setSample(1, 5000, std::numeric_limits<float>::quiet_NaN());
    input.setSample(1, 20000, std::numeric_limits<float>::infinity());
    input.setSample(0, 30000, -std::numeric_limits<float>::infinity());
    // Close to the largest float, about 3.4e38, so squaring it in float overflows to infinity;
    // 2.0e15 below squares to 4e30 and stays finite. The odd samples are at least 5000 apart,
    // about 104 ms, which gives the chain time to settle between them.
    input.setSample(0, 35000, 3.0e38f);
    input.setSample(1, 40000, -std::numeric_limits<float>::max());
    input.setSample(0, 45000, 2.0e15f);
    const auto difference = compareForms(scenario, input, GetParam());
    EXPECT_LE(difference.largest, kTolerance) << difference.where;
}

TEST_P(FastChainEquivalence, StateMatchesAfterProcessing)
{
    const juce::ScopedNoDenormals noDenormals;
    CompressorChain reference;
    CompressorChain fast = makeFastChain();
    const auto settings = settingsOf(70.0f, 80.0f, 90.0f);
    reference.prepare(48000.0, 512, settings);
    fast.prepare(48000.0, 512, settings);
    auto a = makeMaterial(Material::programme, 2, 48000.0, 1.0);
    auto b = a;
    // Takes full blocks only: 93 of them fit into 48000 samples, and the remaining 384 are left
    // out in both chains.
    for (int start = 0; start + 512 <= a.getNumSamples(); start += 512)
    {
        float* pa[] = {a.getWritePointer(0, start), a.getWritePointer(1, start)};
        float* pb[] = {b.getWritePointer(0, start), b.getWritePointer(1, start)};
        reference.process(pa, 2, 512, settings);
        fast.processFast(pb, 2, 512, settings);
    }

    // The delay position, hold counter, smoothed settings and delay contents must be identical,
    // not merely close. A position that is off by one would read other samples from then on.
    EXPECT_EQ(reference.delayWriteIndex, fast.delayWriteIndex);
    EXPECT_EQ(reference.transientHoldCounter, fast.transientHoldCounter);
    EXPECT_EQ(reference.smoothedCompress, fast.smoothedCompress);
    EXPECT_EQ(reference.smoothedCrush, fast.smoothedCrush);
    EXPECT_EQ(reference.delayLines, fast.delayLines);
    // Gains and filter memories are results of rounded arithmetic, so they get the tolerance.
    // Checking them directly finds a drift that has not yet reached the output.
    for (std::size_t ch = 0; ch < 2; ++ch)
    {
        EXPECT_NEAR(reference.channelGain[ch], fast.channelGain[ch], kTolerance);
        EXPECT_NEAR(reference.crushLowpass[ch], fast.crushLowpass[ch], kTolerance);
        EXPECT_NEAR(reference.clipGain[ch], fast.clipGain[ch], kTolerance);
        EXPECT_NEAR(reference.sidechainHighPass[ch], fast.sidechainHighPass[ch], kTolerance);
    }
    EXPECT_NEAR(reference.detectorAverage, fast.detectorAverage, kTolerance);
    EXPECT_NEAR(reference.crossProduct, fast.crossProduct, kTolerance);
}

// The suffix function gives each instance a readable name, so one build can be picked with a test
// filter.
INSTANTIATE_TEST_SUITE_P(Builds, FastChainEquivalence, ::testing::Values(FastPath::sse2, FastPath::avx2),
                         [](const ::testing::TestParamInfo<FastPath>& build)
                         { return build.param == FastPath::avx2 ? "avx2" : "sse2"; });
} // namespace
