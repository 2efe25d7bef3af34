#include "TruePeak.h"

#include "dsp/CompressorChain.h"

#include <cmath>
#include <cstring>

namespace
{
// Outputs per step of the filter, in both builds; pending samples wait for a whole step.
constexpr int kStep = 8;
// Outputs whose windows are checked together before they are filtered (a multiple of kStep).
constexpr int kChunk = 128;
constexpr int kTaps = TruePeakMeter::kTaps;

double besselI0(double x)
{
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k < 40; ++k)
    {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

// The interpolation filter: a Kaiser-windowed sinc of factor * kTaps taps, cut off at the input's
// Nyquist frequency, split into its phases, each scaled to a gain of 1 at 0 Hz. Each phase is stored
// for the window of input samples oldest first.
std::vector<float> interpolationFilter(int factor)
{
    constexpr double beta = 6.0;
    const auto length = factor * kTaps;
    const auto centre = (length - 1) / 2.0;
    std::vector<double> prototype((size_t)length);
    for (int m = 0; m < length; ++m)
    {
        const auto t = (m - centre) / factor;
        const auto sinc =
            t == 0.0 ? 1.0
                     : std::sin(juce::MathConstants<double>::pi * t) / (juce::MathConstants<double>::pi * t);
        const auto edge = (m - centre) / centre;
        prototype[(size_t)m] = sinc * besselI0(beta * std::sqrt(1.0 - edge * edge)) / besselI0(beta);
    }

    std::vector<float> coefficients((size_t)length);
    for (int phase = 0; phase < factor; ++phase)
    {
        double sum = 0.0;
        for (int tap = 0; tap < kTaps; ++tap)
            sum += prototype[(size_t)(phase + factor * tap)];
        for (int tap = 0; tap < kTaps; ++tap)
            coefficients[(size_t)(phase * kTaps + tap)] =
                (float)(prototype[(size_t)(phase + factor * (kTaps - 1 - tap))] / sum);
    }
    return coefficients;
}

// The builds' vectors: four lanes for SSE2, eight for AVX2 (GCC's vector extensions, so that one template
// serves both).
typedef float Float4 __attribute__((vector_size(16)));
typedef float Float8 __attribute__((vector_size(32)));

// The highest magnitude of every phase's output for the windows starting at x[0] to x[outputs - 1], a
// multiple of kStep: phase by phase, its taps held in registers across the windows. No vector crosses a
// call, so that the AVX2 build's vectors stay within code built for it.
template<typename Vector>
[[gnu::always_inline]] inline float filterPeak(const float* x, const float* coefficients, int phases,
                                               int outputs)
{
    constexpr int lanes = (int)(sizeof(Vector) / sizeof(float));
    static_assert(kStep % lanes == 0);

    Vector highest = {};
    for (int phase = 0; phase < phases; ++phase)
    {
        Vector taps[kTaps];
        for (int tap = 0; tap < kTaps; ++tap)
            taps[tap] = Vector{} + coefficients[phase * kTaps + tap];

        // Three partial sums, so that a window's twelve multiply-adds form three short chains.
        for (int start = 0; start < outputs; start += lanes)
        {
            Vector sums[3] = {};
            for (int tap = 0; tap < kTaps; ++tap)
            {
                Vector window;
                std::memcpy(&window, x + start + tap, sizeof(window));
                sums[tap % 3] += taps[tap] * window;
            }
            const Vector sum = sums[0] + sums[1] + sums[2];
            const Vector magnitude = sum < 0.0f ? -sum : sum;
            highest = magnitude > highest ? magnitude : highest;
        }
    }

    float peak = 0.0f;
    for (int lane = 0; lane < lanes; ++lane)
        peak = std::fmax(peak, highest[lane]);
    return peak;
}

float filterPeakSse2(const float* x, const float* coefficients, int phases, int outputs)
{
    return filterPeak<Float4>(x, coefficients, phases, outputs);
}

__attribute__((target("avx2,fma"), flatten)) float filterPeakAvx2(const float* x, const float* coefficients,
                                                                  int phases, int outputs)
{
    return filterPeak<Float8>(x, coefficients, phases, outputs);
}

int interpolationFactor(double sampleRate)
{
    return sampleRate < 96000.0 ? 4 : sampleRate < 192000.0 ? 2 : 1;
}

float highestMagnitude(const float* samples, int count)
{
    const auto range = juce::FloatVectorOperations::findMinAndMax(samples, count);
    return std::fmax(-range.getStart(), range.getEnd());
}
} // namespace

TruePeakMeter::TruePeakMeter(int numChannels, double sampleRate, int maximumBlockSize)
    : factor(interpolationFactor(sampleRate)), coefficients(interpolationFilter(factor)),
      history((size_t)numChannels, std::vector<float>((size_t)(kTaps - 1 + kStep - 1 + maximumBlockSize))),
      useAvx2(zoro::CompressorChain::isAvailable(zoro::CompressorChain::FastPath::avx2))
{
    for (int phase = 0; phase < factor; ++phase)
    {
        float sum = 0.0f;
        for (int tap = 0; tap < kTaps; ++tap)
            sum += std::abs(coefficients[(size_t)(phase * kTaps + tap)]);
        gainBound = std::fmax(gainBound, sum);
    }
}

void TruePeakMeter::add(const juce::AudioBuffer<float>& block, int numFrames)
{
    if (factor == 1)
    {
        for (int channel = 0; channel < block.getNumChannels(); ++channel)
            highestSample =
                std::fmax(highestSample, highestMagnitude(block.getReadPointer(channel), numFrames));
        return;
    }

    const auto available = pending + numFrames;
    const auto ready = available / kStep * kStep;
    for (size_t channel = 0; channel < history.size(); ++channel)
    {
        auto* samples = history[channel].data();
        std::memcpy(samples + kTaps - 1 + pending, block.getReadPointer((int)channel),
                    sizeof(float) * (size_t)numFrames);
        // No interpolated sample can exceed the samples around it by more than the largest sum of a
        // phase's magnitudes: where that stays below the peak so far, the chunk need not be filtered.
        // The chunks' windows cover every sample, so they give the sample peak as well.
        for (int start = 0; start < ready; start += kChunk)
        {
            const auto outputs = juce::jmin(kChunk, ready - start);
            const auto chunkSample = highestMagnitude(samples + start, outputs + kTaps - 1);
            highestSample = std::fmax(highestSample, chunkSample);
            if (chunkSample * gainBound <= highest)
                continue;
            const auto chunkPeak =
                useAvx2 ? filterPeakAvx2(samples + start, coefficients.data(), factor, outputs)
                        : filterPeakSse2(samples + start, coefficients.data(), factor, outputs);
            highest = std::fmax(highest, chunkPeak);
        }
        std::memmove(samples, samples + ready, sizeof(float) * (size_t)(kTaps - 1 + available - ready));
    }
    pending = available - ready;
}

TruePeakMeter::Peaks TruePeakMeter::peaks()
{
    // The windows still waiting for a whole step, one by one.
    for (const auto& samples : history)
    {
        if (pending > 0)
            highestSample = std::fmax(highestSample, highestMagnitude(samples.data(), pending + kTaps - 1));
        for (int start = 0; start < pending; ++start)
            for (int phase = 0; phase < factor; ++phase)
            {
                float sum = 0.0f;
                for (int tap = 0; tap < kTaps; ++tap)
                    sum += coefficients[(size_t)(phase * kTaps + tap)] * samples[(size_t)(start + tap)];
                highest = std::fmax(highest, std::abs(sum));
            }
    }
    if (pending > 0)
        for (auto& samples : history)
            std::memmove(samples.data(), samples.data() + pending, sizeof(float) * (size_t)(kTaps - 1));
    pending = 0;
    return {highestSample, std::fmax(highestSample, highest)};
}
