// The fast form of the chain against the reference form on varied programme, rates, channel counts and
// settings, before any prepare, after non-finite input, and in the state it leaves.
#include "FastChainEquivalence.h"

#include <algorithm>
#include <cstdlib>

using namespace fastchaintest;

namespace
{
TEST_P(FastChainEquivalence, SampleRatesChannelCountsAndMaterials)
{
    std::vector<Scenario> scenarios;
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

TEST_P(FastChainEquivalence, BeforePrepareAndAfterNonFiniteInput)
{
    const ScopedNoDenormals noDenormals;

    // Before any prepare: no delay line, the construction values, 44100 Hz.
    {
        CompressorChain reference;
        CompressorChain fast = makeFastChain();
        auto a = makeMaterial(Material::programme, 2, 44100.0, 0.2);
        auto b = a;
        const ChainSettings settings;
        reference.process(a.getArrayOfWritePointers(), 2, a.getNumSamples(), settings);
        fast.processFast(b.getArrayOfWritePointers(), 2, b.getNumSamples(), settings);
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < a.getNumSamples(); ++n)
                ASSERT_NEAR(a.getSample(ch, n), b.getSample(ch, n), kTolerance)
                    << "before prepare, sample " << n;
    }

    // NaN, infinities and absurdly large finite samples: both forms take them as silence or the bound.
    // Heavy settings put every stage to work: Compress 84, Punch 24, Crush 78, Output -2.2 dB, Mix 52,
    // Auto Trim -0.5 dB.
    const ChainSettings heavy{0.0f, 84.0f, 24.0f, 78.0f, -2.2f, 52.0f, 1.0f, -0.5f};
    Scenario scenario{"non-finite input", Material::programme, 2, 48000.0, heavy};
    auto input = makeMaterial(Material::programme, 2, 48000.0, 1.0);
    input.setSample(1, 5000, std::numeric_limits<float>::quiet_NaN());
    input.setSample(1, 20000, std::numeric_limits<float>::infinity());
    input.setSample(0, 30000, -std::numeric_limits<float>::infinity());
    input.setSample(0, 35000, 3.0e38f);
    input.setSample(1, 40000, -std::numeric_limits<float>::max());
    input.setSample(0, 45000, 2.0e15f);
    const auto difference = compareForms(scenario, input, GetParam());
    EXPECT_LE(difference.largest, kTolerance) << difference.where;
}

TEST_P(FastChainEquivalence, StateMatchesAfterProcessing)
{
    const ScopedNoDenormals noDenormals;
    CompressorChain reference;
    CompressorChain fast = makeFastChain();
    const auto settings = settingsOf(70.0f, 80.0f, 90.0f);
    reference.prepare(48000.0, 512, settings);
    fast.prepare(48000.0, 512, settings);
    auto a = makeMaterial(Material::programme, 2, 48000.0, 1.0);
    auto b = a;
    for (int start = 0; start + 512 <= a.getNumSamples(); start += 512)
    {
        float* pa[] = {a.getWritePointer(0, start), a.getWritePointer(1, start)};
        float* pb[] = {b.getWritePointer(0, start), b.getWritePointer(1, start)};
        reference.process(pa, 2, 512, settings);
        fast.processFast(pb, 2, 512, settings);
    }

    // Every member of the state: what the fast form computes with the reference's operations exactly,
    // the rest within the tolerance.
    EXPECT_EQ(reference.delayLines, fast.delayLines);
#define ZORO_EXPECT_NEAR_CHANNELS(name, value)                                                               \
    for (std::size_t ch = 0; ch < 2; ++ch)                                                                   \
        EXPECT_NEAR(reference.name[ch], fast.name[ch], kTolerance) << #name "[" << ch << "]";
#define ZORO_EXPECT_NEAR_FLOAT(name, ...) EXPECT_NEAR(reference.name, fast.name, kTolerance) << #name;
#define ZORO_EXPECT_SAME(name, ...) EXPECT_EQ(reference.name, fast.name) << #name;
    ZORO_CHAIN_CHANNEL_STATE(ZORO_EXPECT_NEAR_CHANNELS)
    ZORO_CHAIN_SHARED_STATE(ZORO_EXPECT_NEAR_FLOAT)
    ZORO_CHAIN_SMOOTHED_CONTROLS(ZORO_EXPECT_SAME)
    ZORO_CHAIN_COUNTERS(ZORO_EXPECT_SAME)
    ZORO_CHAIN_SIZES(ZORO_EXPECT_SAME)
#undef ZORO_EXPECT_NEAR_CHANNELS
#undef ZORO_EXPECT_NEAR_FLOAT
#undef ZORO_EXPECT_SAME
}

INSTANTIATE_TEST_SUITE_P(Builds, FastChainEquivalence, kBuilds, buildName);

// ZORO_FAST_PATH caps the build that a new chain runs; a build the processor lacks, or a value that names
// none, leaves the fastest it has.
TEST(FastPathChoice, EnvironmentNamesTheBuildOfNewChains)
{
    const FastPath fastest = CompressorChain::fastestPathAvailable();
    const struct
    {
        const char* value;
        FastPath expected;
    } cases[] = {{nullptr, fastest},  {"sse2", FastPath::sse2}, {"avx2", std::min(FastPath::avx2, fastest)},
                 {"avx512", fastest}, {"AVX2", fastest},        {"", fastest}};

    for (const auto& c : cases)
    {
        if (c.value == nullptr)
            unsetenv("ZORO_FAST_PATH");
        else
            setenv("ZORO_FAST_PATH", c.value, 1);
        EXPECT_EQ(CompressorChain().fastPath, c.expected) << (c.value == nullptr ? "unset" : c.value);
    }
    unsetenv("ZORO_FAST_PATH");
}
} // namespace
