// Throughput of the render tool's loudness meter against libebur128 measuring the same four figures
// (integrated loudness, loudness range, true peak, sample peak; its histogram mode, which keeps memory
// constant as ours does) of a render's input and output: two stereo 48 kHz streams in 512-frame blocks.
// Counter: realtime_factor (seconds of a render measured per second of one core).
#include "Loudness.h"
#include "TestSignals.h"

#include <benchmark/benchmark.h>
#include <ebur128.h>

#include <chrono>
#include <cmath>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 512;
constexpr int kNumBlocks = 94; // about a second, cycled through

juce::AudioBuffer<float> makeProgramme()
{
    return zoro::test::makeProgrammeBuffer<juce::AudioBuffer<float>>(2, kBlockSize * kNumBlocks, kSampleRate);
}

template<typename Measure>
void run(benchmark::State& state, Measure&& measure)
{
    const auto programme = makeProgramme();
    int block = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        measure(programme, block * kBlockSize);
        block = (block + 1) % kNumBlocks;
    }
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["realtime_factor"] = (double)state.iterations() * kBlockSize / kSampleRate / seconds;
}

void ourMeter(benchmark::State& state)
{
    LoudnessMeter meter(2, kSampleRate, kBlockSize);
    juce::AudioBuffer<float> view;
    run(state,
        [&](const juce::AudioBuffer<float>& programme, int offset)
        {
            const float* channels[] = {programme.getReadPointer(0, offset),
                                       programme.getReadPointer(1, offset)};
            const juce::AudioBuffer<float> block(const_cast<float**>(channels), 2, kBlockSize);
            meter.add(block, block, kBlockSize);
        });
    benchmark::DoNotOptimize(meter.figures());
}

void libebur128(benchmark::State& state)
{
    constexpr int mode = EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK |
                         EBUR128_MODE_SAMPLE_PEAK | EBUR128_MODE_HISTOGRAM;
    ebur128_state* meters[] = {ebur128_init(2, (unsigned long)kSampleRate, mode),
                               ebur128_init(2, (unsigned long)kSampleRate, mode)};
    std::vector<float> interleaved(2 * kBlockSize);
    run(state,
        [&](const juce::AudioBuffer<float>& programme, int offset)
        {
            for (int n = 0; n < kBlockSize; ++n)
                for (int channel = 0; channel < 2; ++channel)
                    interleaved[(size_t)(2 * n + channel)] = programme.getSample(channel, offset + n);
            for (auto* meter : meters)
                ebur128_add_frames_float(meter, interleaved.data(), kBlockSize);
        });
    for (auto*& meter : meters)
        ebur128_destroy(&meter);
}
} // namespace

BENCHMARK(ourMeter)->Name("loudness/ours");
BENCHMARK(libebur128)->Name("loudness/libebur128");
