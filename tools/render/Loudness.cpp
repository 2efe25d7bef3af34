/*
 * Measures loudness and peaks of a render's input and output side by side, as the audio passes.
 * Each block goes to the peak meters and through the K-weighting filter, whose squared output is
 * summed over 100 ms sub-blocks; the gating combines these into overlapping blocks and windows,
 * and histograms collect their energies. The figures are worked out from the histograms on
 * request, so memory does not grow with the length of the audio. Filter state and the unfinished
 * sub-block carry over between calls, so audio must arrive in order and without gaps.
 */
#include "Loudness.h"

#include "dsp/CompressorChain.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr double kAbsoluteGate = -70.0; // LUFS
constexpr double kBinWidth = 0.01;      // LU
constexpr double kTopLoudness = 10.0;   // LUFS; louder values share the top bin, their energy kept exact
// 80 LU at 0.01 each make 8000 bins; the 0.5 keeps a rounding error in the division from
// truncating to 7999.
constexpr int kNumBins = (int)((kTopLoudness - kAbsoluteGate) / kBinWidth + 0.5);

// The K-weighting's shelf and high pass as analogue prototypes; by the bilinear transform they give the
// standard's coefficients at 48 kHz and the same curve at other rates.
constexpr double kShelfFrequency = 1681.974450955533;
constexpr double kShelfGainDb = 3.999843853973347;
constexpr double kShelfQ = 0.7071752369554196;
constexpr double kHighPassFrequency = 38.13547087602444;
constexpr double kHighPassQ = 0.5003270373238773;

constexpr int kBlockSubBlocks = 4;   // 400 ms
constexpr int kWindowSubBlocks = 30; // 3 s
// A window each second: the longest step EBU Tech 3342 allows, and the one libebur128 takes.
constexpr int kWindowStepSubBlocks = 10;

// Takes the mean square per frame, summed over the channels: 1.0 gives -0.691 LUFS and 0.1 gives
// -10.691.
double loudnessOf(double energy)
{
    return -0.691 + 10.0 * std::log10(energy);
}

// Bin 0 stands for -69.995 LUFS and bin 7999 for 9.995.
double binCentre(int bin)
{
    return kAbsoluteGate + (bin + 0.5) * kBinWidth;
}

double decibels(double gain)
{
    return gain > 0.0 ? 20.0 * std::log10(gain) : -std::numeric_limits<double>::infinity();
}

typedef double Double4 __attribute__((vector_size(32)));

// Adds the squares of the K-weighted samples of count frames from start to energy, per lane: input left
// and right, output left and right. Each output waits for the one before through a multiply and a
// subtraction only (direct form I), and the four lanes' chains run side by side. No vector crosses a
// call, so that the AVX2 build's vectors stay within code built for it.
[[gnu::always_inline]] inline void weighFrames(const std::array<const float*, 4>& lanes, int start, int count,
                                               const LoudnessMeter::Weighting& w,
                                               std::array<std::array<double, 4>, 6>& history,
                                               std::array<double, 4>& energy)
{
    // The rows of history are x1, x2, u1, u2, v1, v2, in the order bound below. They are copied
    // because a std::array of doubles need not have the alignment a Double4 requires.
    Double4 state[6];
    std::memcpy(state, history.data(), sizeof(state));
    auto& [x1, x2, u1, u2, v1, v2] = state;
    const Double4 zero = {};
    // Adding a scalar to a vector spreads it over all four lanes.
    const auto b0 = zero + w.b0, b1 = zero + w.b1, b2 = zero + w.b2, a1 = zero + w.a1, a2 = zero + w.a2;
    const auto highPassA1 = zero + w.highPassA1, highPassA2 = zero + w.highPassA2;

    Double4 sum = {};
    for (int n = start; n < start + count; ++n)
    {
        const Double4 x = {lanes[0][n], lanes[1][n], lanes[2][n], lanes[3][n]};
        // The shelf. The term with u1, the newest output, is subtracted last, so the rest of the
        // sum need not wait for it; reordering would lengthen the dependency chain.
        const auto u = b0 * x + b1 * x1 + b2 * x2 - a2 * u2 - a1 * u1;
        // The high pass, with the fixed numerator 1, -2, 1. These sum to zero, so a constant
        // offset adds no loudness once the filter has settled.
        const auto v = u - 2.0 * u1 + u2 - highPassA2 * v2 - highPassA1 * v1;
        // The older value is overwritten first; the other way round both would hold the newest
        // sample.
        x2 = x1;
        x1 = x;
        u2 = u1;
        u1 = u;
        v2 = v1;
        v1 = v;
        sum += v * v;
    }

    std::memcpy(history.data(), state, sizeof(state));
    for (int lane = 0; lane < 4; ++lane)
        energy[(size_t)lane] += sum[lane];
}

void weighFramesSse2(const std::array<const float*, 4>& lanes, int start, int count,
                     const LoudnessMeter::Weighting& w, std::array<std::array<double, 4>, 6>& history,
                     std::array<double, 4>& energy)
{
    weighFrames(lanes, start, count, w, history, energy);
}

// Must run only on a processor with AVX2 and FMA, which is what useAvx2 is for. The shared body is
// inlined so that it is compiled for this target.
__attribute__((target("avx2,fma"), flatten)) void
weighFramesAvx2(const std::array<const float*, 4>& lanes, int start, int count,
                const LoudnessMeter::Weighting& w, std::array<std::array<double, 4>, 6>& history,
                std::array<double, 4>& energy)
{
    weighFrames(lanes, start, count, w, history, energy);
}

// When the rate is too low for weighting, the two loudness figures keep their defaults and only
// the peaks are filled in.
LoudnessFigures figuresOf(const LoudnessGating& gating, bool weighs, TruePeakMeter::Peaks peaks)
{
    LoudnessFigures figures;
    figures.samplePeakDbfs = decibels(peaks.sample);
    figures.truePeakDbtp = decibels(peaks.truePeak);
    if (weighs)
    {
        figures.integratedLufs = gating.integratedLoudness();
        figures.loudnessRangeLu = gating.loudnessRange();
    }
    return figures;
}
} // namespace

LoudnessHistogram::LoudnessHistogram(size_t exactCount)
    : exactValues(exactCount), counts((size_t)kNumBins), energies((size_t)kNumBins)
{
    // Reserved in full, so add does not allocate during the render.
    exact.reserve(exactValues);
}

void LoudnessHistogram::add(double energy)
{
    // Written as a negation so that NaN is dropped too, as well as silence, which has no
    // logarithm.
    if (!(energy > 0.0))
        return;
    const auto loudness = loudnessOf(energy);
    if (!(loudness > kAbsoluteGate))
        return;
    // -23.004 LUFS lies 4699.6 bins above the gate and goes to bin 4699; 12 LUFS would be bin 8200
    // and is held at 7999. The limit is applied before the cast, so a huge value cannot overflow
    // it.
    const auto bin = (size_t)std::fmin(kNumBins - 1.0, std::floor((loudness - kAbsoluteGate) / kBinWidth));
    ++counts[bin];
    energies[bin] += energy;
    ++total;
    // Once total exceeds exactValues this list is incomplete, and the queries below turn to the
    // bins.
    if (total <= exactValues)
        exact.push_back(energy);
}

// Averages energies, not decibels: values at -20 and -30 LUFS have a mean of about -22.6, so a
// relative gate of -10 lies at -32.6. Needs at least one value, which LoudnessGating checks first.
double LoudnessHistogram::gateBelowMean(double relativeGate) const
{
    double energy = 0.0;
    for (const auto binEnergy : energies)
        energy += binEnergy;
    return loudnessOf(energy / (double)total) + relativeGate;
}

double LoudnessHistogram::meanLoudnessAbove(double gate) const
{
    if (total <= exactValues)
    {
        double energy = 0.0;
        int count = 0;
        for (const auto value : exact)
            if (loudnessOf(value) > gate)
            {
                energy += value;
                ++count;
            }
        return count > 0 ? loudnessOf(energy / count) : -std::numeric_limits<double>::infinity();
    }

    double count = 0.0;
    double energy = 0.0;
    for (int bin = 0; bin < kNumBins; ++bin)
    {
        const auto lower = kAbsoluteGate + bin * kBinWidth;
        // The bin the gate falls in counts in part, as if its values were spread evenly: a gate
        // 0.004 above the lower edge gives 0.6. Bins below come to 0 and bins above to 1.
        const auto share = juce::jlimit(0.0, 1.0, (lower + kBinWidth - gate) / kBinWidth);
        count += share * counts[(size_t)bin];
        energy += share * energies[(size_t)bin];
    }
    return count > 0.0 ? loudnessOf(energy / count) : -std::numeric_limits<double>::infinity();
}

double LoudnessHistogram::percentileAbove(double gate, double fraction) const
{
    if (total <= exactValues)
    {
        std::vector<double> above;
        for (const auto value : exact)
            if (loudnessOf(value) > gate)
                above.push_back(loudnessOf(value));
        if (above.empty())
            return LoudnessFigures::kNotMeasured;
        // Nearest rank, without interpolation: of 21 values, 0.95 picks index 19 and 0.10 index 2,
        // counted from the quietest.
        const auto rank = (size_t)std::llround((double)(above.size() - 1) * fraction);
        std::nth_element(above.begin(), above.begin() + (std::ptrdiff_t)rank, above.end());
        return above[rank];
    }

    // Here a bin counts wholly or not at all, by its centre, unlike the share in
    // meanLoudnessAbove.
    auto first = 0;
    while (first < kNumBins && binCentre(first) <= gate)
        ++first;

    juce::uint64 count = 0;
    for (auto bin = first; bin < kNumBins; ++bin)
        count += counts[(size_t)bin];
    if (count == 0)
        return LoudnessFigures::kNotMeasured;

    // The value of rank round((count - 1) * fraction) among them, lowest first.
    const auto rank = (juce::uint64)std::llround((double)(count - 1) * fraction);
    juce::uint64 below = 0;
    for (auto bin = first; bin < kNumBins; ++bin)
    {
        below += counts[(size_t)bin];
        // The first bin whose running count passes the rank holds the value: with counts 3 and 2,
        // rank 3 is in the second bin.
        if (below > rank)
            return binCentre(bin);
    }
    return binCentre(kNumBins - 1);
}

// Energy is the sum of squares over the sub-block with both channels added, not yet a mean.
void LoudnessGating::addSubBlock(double energy, int subBlockLength)
{
    recentSubBlocks[(size_t)(subBlocks % kWindowSubBlocks)] = energy;
    ++subBlocks;

    // Steps back through the ring from the newest entry. The count must not exceed subBlocks, or
    // the index would go negative; the conditions below see to that. Division is by frames alone,
    // since channels add up in loudness.
    const auto meanOfLast = [this, subBlockLength](int count)
    {
        double sum = 0.0;
        for (int i = 1; i <= count; ++i)
            sum += recentSubBlocks[(size_t)((subBlocks - i) % kWindowSubBlocks)];
        return sum / (count * (double)subBlockLength);
    };
    // From the fourth sub-block on, each one completes a block that shares 300 ms with the one
    // before. Audio shorter than 400 ms yields none.
    if (subBlocks >= kBlockSubBlocks)
        blocks.add(meanOfLast(kBlockSubBlocks));
    // Windows end at sub-blocks 30, 40, 50 and so on; 45 sub-blocks give two.
    if (subBlocks >= kWindowSubBlocks && (subBlocks - kWindowSubBlocks) % kWindowStepSubBlocks == 0)
        windows.add(meanOfLast(kWindowSubBlocks));
}

// The second of two gates: add has already dropped blocks at or below -70 LUFS, and the mean of
// the rest sets a gate 10 LU lower. The empty check comes first because that mean would divide by
// zero.
double LoudnessGating::integratedLoudness() const
{
    return blocks.isEmpty() ? -std::numeric_limits<double>::infinity()
                            : blocks.meanLoudnessAbove(blocks.gateBelowMean(-10.0));
}

// The spread between the quiet and loud ends of the windows, leaving out the extremes. Audio under
// 3 s has no window and gets 0.
double LoudnessGating::loudnessRange() const
{
    if (windows.isEmpty())
        return 0.0;
    const auto gate = windows.gateBelowMean(-20.0);
    return windows.percentileAbove(gate, 0.95) - windows.percentileAbove(gate, 0.10);
}

// The shelf's frequency must lie below half the sample rate, or the tangent below turns infinite
// or negative; that means a rate above about 3364 Hz. The silence must cover the longest block, as
// it stands in for a mono file's second channel.
LoudnessMeter::LoudnessMeter(int channels, double sampleRate, int maximumBlockSize)
    : numChannels(channels), weighs(sampleRate > 2.0 * kShelfFrequency),
      silence(channels == 1 ? (size_t)maximumBlockSize : 0u),
      subBlockLength(juce::jmax(1, (int)std::lround(sampleRate / 10.0))),
      inputPeak(channels, sampleRate, maximumBlockSize), outputPeak(channels, sampleRate, maximumBlockSize),
      useAvx2(zoro::CompressorChain::isAvailable(zoro::CompressorChain::FastPath::avx2))
{
    const auto pi = juce::MathConstants<double>::pi;
    auto k = std::tan(pi * kShelfFrequency / sampleRate);
    const auto vh = std::pow(10.0, kShelfGainDb / 20.0);
    const auto vb = std::pow(vh, 0.4996667741545416);
    // Every shelf coefficient is divided by a0, so the filter loop needs no factor for the current
    // output.
    auto a0 = 1.0 + k / kShelfQ + k * k;
    weighting.b0 = (vh + vb * k / kShelfQ + k * k) / a0;
    weighting.b1 = 2.0 * (k * k - vh) / a0;
    weighting.b2 = (vh - vb * k / kShelfQ + k * k) / a0;
    weighting.a1 = 2.0 * (k * k - 1.0) / a0;
    weighting.a2 = (1.0 - k / kShelfQ + k * k) / a0;

    k = std::tan(pi * kHighPassFrequency / sampleRate);
    a0 = 1.0 + k / kHighPassQ + k * k;
    // Only the feedback side is stored; the numerator is written into weighFrames.
    weighting.highPassA1 = 2.0 * (k * k - 1.0) / a0;
    weighting.highPassA2 = (1.0 - k / kHighPassQ + k * k) / a0;
}

void LoudnessMeter::add(const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output,
                        int numFrames)
{
    // Before the return below, so that peaks exist at rates too low for weighting.
    inputPeak.add(input, numFrames);
    outputPeak.add(output, numFrames);
    if (!weighs)
        return;

    const auto second = [this](const juce::AudioBuffer<float>& block)
    { return numChannels == 2 ? block.getReadPointer(1) : silence.data(); };
    const std::array<const float*, 4> lanes{input.getReadPointer(0), second(input), output.getReadPointer(0),
                                            second(output)};
    for (int start = 0; start < numFrames;)
    {
        // Stops at the sub-block's edge. At 48 kHz a sub-block is 4800 frames: with blocks of 512,
        // nine fill 4608, and the tenth is split into 192 and 320.
        const auto count = juce::jmin(numFrames - start, subBlockLength - subBlockFilled);
        (useAvx2 ? weighFramesAvx2 : weighFramesSse2)(lanes, start, count, weighting, history,
                                                      subBlockEnergy);
        subBlockFilled += count;
        start += count;
        if (subBlockFilled == subBlockLength)
        {
            inputGating.addSubBlock(subBlockEnergy[0] + subBlockEnergy[1], subBlockLength);
            outputGating.addSubBlock(subBlockEnergy[2] + subBlockEnergy[3], subBlockLength);
            // Only the energy starts afresh. The filter history runs on, since a reset would put a
            // transient into every sub-block.
            subBlockEnergy = {};
            subBlockFilled = 0;
        }
    }
}

// An unfinished sub-block at the end counts towards the peaks but not the loudness.
LoudnessMeter::Figures LoudnessMeter::figures()
{
    return {figuresOf(inputGating, weighs, inputPeak.peaks()),
            figuresOf(outputGating, weighs, outputPeak.peaks())};
}
