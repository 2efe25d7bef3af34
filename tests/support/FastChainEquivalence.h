#pragma once

// The fast form of the chain against the reference form: the same input through two chains, one with
// process() and one with processFast(), must give the same output within 1e-5 sample by sample (relative
// to samples above full scale); for each build of the fast form that the processor can run. The chain's own
// tests (tests/dsp) and the factory presets' (tests/plugin) both run their scenarios through this fixture.
#include "dsp/CompressorChain.h"

#include "FastChainBuilds.h"
#include "SampleBuffer.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

namespace fastchaintest
{
using namespace zoro;
using test::kPi;
using test::SampleBuffer;
using test::ScopedNoDenormals;

inline constexpr float kTolerance = 1.0e-5f;

enum class Material
{
    programme, // drums, bass and noise
    bass,
    noise,
    square // full-scale 1 kHz
};

inline SampleBuffer makeMaterial(Material material, int numChannels, double sampleRate, double seconds)
{
    const int numSamples = (int)(sampleRate * seconds);
    if (material == Material::programme)
        return test::makeDrumsBassNoise<SampleBuffer>(numChannels, numSamples, sampleRate, 7);

    SampleBuffer audio(numChannels, numSamples);
    test::NoiseSource noise(11);
    for (int n = 0; n < numSamples; ++n)
    {
        const double t = n / sampleRate;
        for (int ch = 0; ch < numChannels; ++ch)
        {
            double value = 0.0;
            switch (material)
            {
                case Material::bass:
                    value = 0.5 * std::sin(2.0 * kPi * (55.0 + 0.5 * ch) * t) *
                            (0.5 + 0.5 * std::sin(2.0 * kPi * 0.7 * t));
                    break;
                case Material::noise:
                    value = 0.4 * noise.next();
                    break;
                case Material::square:
                    value = std::fmod(t * 1000.0, 1.0) < 0.5 ? 1.0 : -1.0;
                    break;
                case Material::programme:
                    break;
            }
            audio.setSample(ch, n, (float)value);
        }
    }
    return audio;
}

inline ChainSettings settingsOf(float compress, float punch, float crush, float mix = 100.0f,
                                float inputGain = 0.0f)
{
    ChainSettings s;
    s.compress = compress;
    s.punch = punch;
    s.crush = crush;
    s.mix = mix;
    s.inputGain = inputGain;
    return s;
}

struct Scenario
{
    std::string name;
    Material material;
    int numChannels;
    double sampleRate;
    ChainSettings settings;
    double seconds = 1.5;
    int blockSize = 512;
    // Settings for block b, when they change mid-stream.
    std::function<ChainSettings(int block, const ChainSettings&)> automation = {};
};

struct Difference
{
    float largest = 0.0f;
    long long samples = 0;
    std::string where;
};

// |a - b|, relative above full scale: absurd input can leave samples and peak holds far above it for a
// few milliseconds, until the clipper's gain has fallen, and there 1e-5 is below one ulp. 0 when both
// are the same or NaN, infinite when only one is NaN.
inline float differenceOf(float a, float b)
{
    if (a == b || (std::isnan(a) && std::isnan(b)))
        return 0.0f;
    if (std::isnan(a) || std::isnan(b))
        return std::numeric_limits<float>::infinity();
    return std::abs(a - b) / std::max(1.0f, std::abs(a));
}

// Runs the material through both forms in blocks and returns the largest difference sample by sample
// (and in the peak holds, which feed the meters).
inline Difference compareForms(const Scenario& scenario, const SampleBuffer& input,
                               CompressorChain::FastPath path)
{
    CompressorChain reference, fast;
    fast.fastPath = path;
    reference.prepare(scenario.sampleRate, scenario.blockSize, scenario.settings);
    fast.prepare(scenario.sampleRate, scenario.blockSize, scenario.settings);

    SampleBuffer a(input), b(input);
    Difference difference;
    int block = 0;
    for (int start = 0; start < input.getNumSamples(); start += scenario.blockSize, ++block)
    {
        const int length = std::min(scenario.blockSize, input.getNumSamples() - start);
        const auto settings =
            scenario.automation ? scenario.automation(block, scenario.settings) : scenario.settings;

        SampleBuffer blockA(a.getArrayOfWritePointers(), a.getNumChannels(), start, length);
        SampleBuffer blockB(b.getArrayOfWritePointers(), b.getNumChannels(), start, length);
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
        difference.largest =
            std::max({difference.largest, differenceOf(reference.getInputPeakHold(), fast.getInputPeakHold()),
                      differenceOf(reference.getOutputPeakHold(), fast.getOutputPeakHold())});
    }
    return difference;
}

class FastChainEquivalence : public ::testing::TestWithParam<FastPath>
{
protected:
    static void SetUpTestSuite() { largestOverall = 0.0f; }
    static void TearDownTestSuite()
    {
        std::cout << "largest difference between the fast and the reference form: " << largestOverall
                  << std::endl;
    }

    void SetUp() override
    {
        if (!CompressorChain::isAvailable(GetParam()))
            GTEST_SKIP() << "this processor cannot run the " << CompressorChain::nameOf(GetParam())
                         << " build";
    }

    CompressorChain makeFastChain() const
    {
        CompressorChain chain;
        chain.fastPath = GetParam();
        return chain;
    }

    void expectEquivalent(const std::vector<Scenario>& scenarios)
    {
        const ScopedNoDenormals noDenormals; // as processBlock runs the chain
        for (const auto& scenario : scenarios)
        {
            const auto input =
                makeMaterial(scenario.material, scenario.numChannels, scenario.sampleRate, scenario.seconds);
            const auto difference = compareForms(scenario, input, GetParam());
            largestOverall = std::max(largestOverall, difference.largest);
            EXPECT_LE(difference.largest, kTolerance) << scenario.name << " at " << difference.where;
        }
    }

    inline static float largestOverall = 0.0f;
};

} // namespace fastchaintest
