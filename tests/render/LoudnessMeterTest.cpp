// The render tool's loudness meter against libebur128, Debian's implementation of EBU R128, on the same
// signals: programme-like noise at several rates and layouts, passages loud and quiet (the gates and the
// loudness range at work), tones and silence.
#include "Loudness.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
struct Signal
{
    const char* name;
    int channels;
    double rate;
    double seconds;
    // The sample of a channel at a time, given a random generator kept per signal.
    std::function<float(int channel, double time, juce::Random& random)> sample;
};

// Noise shaped like programme material: a one-pole low pass over white noise, its level following a
// slow curve, so that blocks differ and some fall under the relative gates.
float programme(int channel, double time, juce::Random& random, float* memory, double swingDb)
{
    auto& lowPassed = memory[channel];
    lowPassed = 0.8f * lowPassed + 0.2f * (random.nextFloat() * 2.0f - 1.0f);
    const auto levelDb = -12.0 + swingDb * std::sin(2.0 * juce::MathConstants<double>::pi * time / 7.3);
    return (float)(std::pow(10.0, levelDb / 20.0)) * lowPassed;
}

std::vector<Signal> signals()
{
    static float memory[2] = {};
    return {
        {"stereo programme at 48 kHz", 2, 48000.0, 40.0,
         [](int c, double t, juce::Random& r) { return programme(c, t, r, memory, 9.0); }},
        {"stereo programme at 44.1 kHz", 2, 44100.0, 30.0,
         [](int c, double t, juce::Random& r) { return programme(c, t, r, memory, 15.0); }},
        {"mono programme at 22.05 kHz", 1, 22050.0, 30.0,
         [](int c, double t, juce::Random& r) { return programme(c, t, r, memory, 6.0); }},
        {"stereo programme at 96 kHz", 2, 96000.0, 20.0,
         [](int c, double t, juce::Random& r) { return programme(c, t, r, memory, 12.0); }},
        {"bursts between silences", 2, 48000.0, 30.0,
         [](int c, double t, juce::Random& r)
         { return std::fmod(t, 5.0) < 2.0 ? programme(c, t, r, memory, 3.0) : 0.0f; }},
        {"loud then very quiet", 2, 48000.0, 40.0,
         [](int c, double t, juce::Random& r)
         { return programme(c, t, r, memory, 0.0) * (t < 20.0 ? 1.0f : 0.003f); }},
        {"high tones, peaks between samples", 2, 44100.0, 10.0,
         [](int c, double t, juce::Random&) {
             return 0.9f *
                    (float)std::sin(2.0 * juce::MathConstants<double>::pi * (11025.0 + 1.3 * c) * t + 0.7);
         }},
    };
}

// A stream as libebur128 measures it (exactly, without its histogram).
class Reference
{
public:
    Reference(int channels, double rate)
        : state(ebur128_init((unsigned int)channels, (unsigned long)rate,
                             EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK |
                                 EBUR128_MODE_SAMPLE_PEAK)),
          numChannels(channels)
    {
    }
    ~Reference() { ebur128_destroy(&state); }

    void add(const std::vector<float>& interleaved, int frames)
    {
        ebur128_add_frames_float(state, interleaved.data(), (size_t)frames);
    }

    LoudnessFigures figures() const
    {
        LoudnessFigures figures;
        ebur128_loudness_global(state, &figures.integratedLufs);
        ebur128_loudness_range(state, &figures.loudnessRangeLu);
        double truePeak = 0.0;
        double samplePeak = 0.0;
        for (int c = 0; c < numChannels; ++c)
        {
            double value = 0.0;
            ebur128_true_peak(state, (unsigned int)c, &value);
            truePeak = std::fmax(truePeak, value);
            ebur128_sample_peak(state, (unsigned int)c, &value);
            samplePeak = std::fmax(samplePeak, value);
        }
        figures.truePeakDbtp = 20.0 * std::log10(truePeak);
        figures.samplePeakDbfs = 20.0 * std::log10(samplePeak);
        return figures;
    }

private:
    ebur128_state* state;
    int numChannels;
};

struct Measured
{
    LoudnessMeter::Figures ours;
    LoudnessFigures referenceInput;
    LoudnessFigures referenceOutput;
};

// The signal as the input and, for the output, the signal under a slow gain curve, in blocks of 512
// frames, through our meter and through two of libebur128's.
Measured measure(const Signal& signal)
{
    constexpr int blockSize = 512;
    LoudnessMeter meter(signal.channels, signal.rate, blockSize);
    Reference input(signal.channels, signal.rate);
    Reference output(signal.channels, signal.rate);

    juce::Random random(2024);
    juce::AudioBuffer<float> inputBlock(signal.channels, blockSize);
    juce::AudioBuffer<float> outputBlock(signal.channels, blockSize);
    std::vector<float> inputFrames((size_t)(signal.channels * blockSize));
    std::vector<float> outputFrames(inputFrames.size());
    const auto total = (int)(signal.seconds * signal.rate);
    for (int start = 0; start < total; start += blockSize)
    {
        const auto count = juce::jmin(blockSize, total - start);
        for (int n = 0; n < count; ++n)
        {
            const auto time = (start + n) / signal.rate;
            const auto gain = (float)(0.5 + 0.4 * std::sin(time));
            for (int c = 0; c < signal.channels; ++c)
            {
                const auto value = signal.sample(c, time, random);
                inputBlock.setSample(c, n, value);
                outputBlock.setSample(c, n, gain * value);
                inputFrames[(size_t)(n * signal.channels + c)] = value;
                outputFrames[(size_t)(n * signal.channels + c)] = gain * value;
            }
        }
        meter.add(inputBlock, outputBlock, count);
        input.add(inputFrames, count);
        output.add(outputFrames, count);
    }
    return {meter.figures(), input.figures(), output.figures()};
}

void expectAgreement(const LoudnessFigures& ours, const LoudnessFigures& reference)
{
    EXPECT_NEAR(ours.integratedLufs, reference.integratedLufs, 0.001);
    EXPECT_NEAR(ours.loudnessRangeLu, reference.loudnessRangeLu, 0.02);
    EXPECT_NEAR(ours.samplePeakDbfs, reference.samplePeakDbfs, 1e-6);
    EXPECT_NEAR(ours.truePeakDbtp, reference.truePeakDbtp, 0.1);
    EXPECT_GE(ours.truePeakDbtp, ours.samplePeakDbfs);
}
} // namespace

TEST(LoudnessMeter, AgreesWithLibebur128)
{
    for (const auto& signal : signals())
    {
        SCOPED_TRACE(signal.name);
        const auto measured = measure(signal);
        {
            SCOPED_TRACE("input");
            expectAgreement(measured.ours.input, measured.referenceInput);
        }
        {
            SCOPED_TRACE("output");
            expectAgreement(measured.ours.output, measured.referenceOutput);
        }
    }
}

// Silence has no integrated loudness and no peak level; below twice the K-weighting's shelf frequency
// (3.4 kHz) there is no K-weighting, and only the peaks are measured.
TEST(LoudnessMeter, SilenceAndRatesTooLowToWeigh)
{
    juce::AudioBuffer<float> block(2, 4000);
    block.clear();
    LoudnessMeter silent(2, 48000.0, 4000);
    for (int i = 0; i < 48; ++i)
        silent.add(block, block, 4000);
    const auto silence = silent.figures().output;
    EXPECT_EQ(silence.integratedLufs, -std::numeric_limits<double>::infinity());
    EXPECT_EQ(silence.loudnessRangeLu, 0.0);
    EXPECT_EQ(silence.truePeakDbtp, -std::numeric_limits<double>::infinity());
    EXPECT_EQ(silence.samplePeakDbfs, -std::numeric_limits<double>::infinity());

    for (int n = 0; n < 4000; ++n)
        for (int c = 0; c < 2; ++c)
            block.setSample(c, n, 0.5f * (float)std::sin(0.3 * n));
    LoudnessMeter slow(2, 3000.0, 4000);
    slow.add(block, block, 4000);
    const auto figures = slow.figures().input;
    EXPECT_TRUE(std::isnan(figures.integratedLufs));
    EXPECT_TRUE(std::isnan(figures.loudnessRangeLu));
    EXPECT_NEAR(figures.samplePeakDbfs, -6.02, 0.01);
    EXPECT_GE(figures.truePeakDbtp, figures.samplePeakDbfs);
}

// Beyond the values it keeps as they are, the histogram answers from its bins: within a bin's width of
// the exact answer, the relative gate's bin counted in part.
TEST(LoudnessMeter, TheHistogramsBinsAgreeWithTheExactValues)
{
    LoudnessHistogram exact;
    LoudnessHistogram binned(0);
    juce::Random random(11);
    for (int i = 0; i < 20000; ++i)
    {
        // Loudness from -60 to 0 LUFS, most of it near -20.
        const auto loudness = -20.0 + 12.0 * (random.nextDouble() + random.nextDouble() - 1.0) * 1.6;
        const auto energy = std::pow(10.0, (loudness + 0.691) / 10.0);
        exact.add(energy);
        binned.add(energy);
    }

    for (const auto gate : {-10.0, -20.0})
    {
        SCOPED_TRACE(gate);
        const auto threshold = exact.gateBelowMean(gate);
        EXPECT_NEAR(binned.gateBelowMean(gate), threshold, 1e-9);
        EXPECT_NEAR(binned.meanLoudnessAbove(threshold), exact.meanLoudnessAbove(threshold), 0.001);
        for (const auto fraction : {0.10, 0.50, 0.95})
            EXPECT_NEAR(binned.percentileAbove(threshold, fraction),
                        exact.percentileAbove(threshold, fraction), 0.01);
    }
}
