#pragma once

#include "TruePeak.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <limits>
#include <vector>

// The four figures of EBU R128 for one stream. A figure is -infinity where the standard gives none
// (silence has no integrated loudness, and its peaks no level in decibels) and NaN where nothing was
// measured.
struct LoudnessFigures
{
    static constexpr double kNotMeasured = std::numeric_limits<double>::quiet_NaN();

    double integratedLufs = kNotMeasured;
    double loudnessRangeLu = kNotMeasured;
    double truePeakDbtp = kNotMeasured; // the highest of the channels
    double samplePeakDbfs = kNotMeasured;
};

// Loudness values above the absolute gate of -70 LUFS. The first hour's worth are kept as they are, and
// gated means and percentiles of them are exact; all are kept too as counts and energy sums in bins of
// 0.01 LU, which take the same memory however many there are, and answer once there are more. There
// only values in the bin of a relative gate are placed to within a bin's width: that bin counts in part,
// as far as it lies above the gate.
class LoudnessHistogram
{
public:
    // exactValues: how many values are kept as they are (fewer for the tests).
    explicit LoudnessHistogram(size_t exactValues = kExactValues);

    // The mean square of one block or window, summed over the channels.
    void add(double energy);
    bool isEmpty() const { return total == 0; }

    // The loudness relativeGate LU from the power mean of all values.
    double gateBelowMean(double relativeGate) const;
    // The loudness of the power mean of the values above a gate; -infinity when there are none.
    double meanLoudnessAbove(double gate) const;
    // The value below which the given fraction of those above a gate lie.
    double percentileAbove(double gate, double fraction) const;

    static constexpr size_t kExactValues = 36000; // an hour of blocks, ten hours of windows

private:
    size_t exactValues;
    std::vector<double> exact; // energies, while there are no more than kExactValues
    std::vector<juce::uint32> counts;
    std::vector<double> energies;
    juce::uint64 total = 0;
};

// One stream's K-weighted energy in 100 ms sub-blocks, gathered into 400 ms blocks every 100 ms (gated at
// -70 LUFS and 10 LU below their mean, for the integrated loudness) and 3 s windows every second (gated
// at -70 LUFS and 20 LU below their mean, their 10th to 95th percentile for the loudness range: EBU Tech
// 3342, whose longest step libebur128 takes too).
class LoudnessGating
{
public:
    // energy: the sum of the squares of the sub-block's K-weighted samples over its frames and channels.
    void addSubBlock(double energy, int subBlockLength);
    double integratedLoudness() const;
    double loudnessRange() const;

private:
    std::array<double, 30> recentSubBlocks{}; // the last 3 s, a ring
    juce::int64 subBlocks = 0;
    LoudnessHistogram blocks;
    LoudnessHistogram windows;
};

// The loudness of what goes into a render and of what comes out, measured side by side as ITU-R
// BS.1770-4 and EBU R128 do, in memory that stops growing after the first hour. A mono stream is measured
// as one channel, as the standard does. Both streams are K-weighted in one loop, their four channels in
// the lanes of one vector of doubles (on processors with AVX2 and FMA; two vectors elsewhere).
class LoudnessMeter
{
public:
    LoudnessMeter(int numChannels, double sampleRate, int maximumBlockSize);

    // The first numFrames frames of a block of input and of the output made from it.
    void add(const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int numFrames);

    struct Figures
    {
        LoudnessFigures input;
        LoudnessFigures output;
    };
    Figures figures();

    // The K-weighting: a high shelf, then a high pass (b = 1, -2, 1), in direct form I.
    struct Weighting
    {
        double b0, b1, b2, a1, a2; // the shelf
        double highPassA1, highPassA2;
    };

private:
    int numChannels;
    // Below twice the shelf's frequency there is no K-weighting, and only the peaks are measured.
    bool weighs;
    Weighting weighting{};
    // Per lane (input left and right, output left and right): the last two inputs, shelf outputs and
    // high-pass outputs.
    std::array<std::array<double, 4>, 6> history{};
    std::vector<float> silence; // the second lanes of a mono stream

    int subBlockLength;
    int subBlockFilled = 0;
    std::array<double, 4> subBlockEnergy{};
    LoudnessGating inputGating;
    LoudnessGating outputGating;

    TruePeakMeter inputPeak;
    TruePeakMeter outputPeak;
    bool useAvx2;
};
