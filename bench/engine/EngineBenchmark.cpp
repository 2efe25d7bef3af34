// Throughput of the engine: processBlock through the processor, and the chain alone, on stereo 48 kHz
// programme in 512-sample blocks. Counters: ns_per_stereo_sample and realtime_factor (audio seconds
// processed per second of one core). The meters_ variants read the published levels and gain reduction
// from a second thread meanwhile: at the editor's 16 ms rate, and without pause (the worst case for the
// cache line the audio thread writes).
#include "dsp/CompressorChain.h"
#include "plugin/PluginProcessor.h"

#include "TestSignals.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

using namespace zoro;

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 512;
constexpr int kNumBlocks = 94; // about one second of audio, cycled through

struct Settings
{
    float compress, punch, crush;
    bool bypass;
};

enum class MeterReader
{
    none,
    editorRate, // every 16 ms, as the open editor's meters do
    continuous
};

constexpr Settings kDefaults{30.0f, 50.0f, 0.0f, false};
constexpr Settings kFull{100.0f, 100.0f, 100.0f, false};
constexpr Settings kBypass{30.0f, 50.0f, 0.0f, true};

// One second of stereo programme: tones, a bass line and noise bursts at about -6 dBFS.
juce::AudioBuffer<float> makeProgramme()
{
    return zoro::test::makeProgrammeBuffer<juce::AudioBuffer<float>>(2, kBlockSize * kNumBlocks, kSampleRate,
                                                                     0.5f);
}

// Plain figures from the loop's own wall-clock time (the loop is everything the benchmark times).
void reportCounters(benchmark::State& state, double loopSeconds)
{
    const double stereoSamples = (double)state.iterations() * kBlockSize;
    state.SetItemsProcessed((int64_t)stereoSamples);
    state.counters["ns_per_stereo_sample"] = loopSeconds * 1.0e9 / stereoSamples;
    state.counters["realtime_factor"] = (stereoSamples / kSampleRate) / loopSeconds;
}

void setParameter(ZororevaVevuAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.apvts.getParameter(id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

// Reads what the meters show on its own thread while it lives.
class MeterReaderThread
{
public:
    MeterReaderThread(const ZororevaVevuAudioProcessor& processor, MeterReader reader)
    {
        if (reader == MeterReader::none)
            return;

        thread = std::thread(
            [this, &processor, reader]
            {
                while (running.load(std::memory_order_relaxed))
                {
                    benchmark::DoNotOptimize(processor.getInputLevel() + processor.getOutputLevel() +
                                             processor.getGainReduction());
                    if (reader == MeterReader::editorRate)
                        std::this_thread::sleep_for(std::chrono::milliseconds(16));
                }
            });
    }

    ~MeterReaderThread()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

private:
    std::atomic<bool> running{true};
    std::thread thread;
};

void processBlockBenchmark(benchmark::State& state, Settings settings, MeterReader reader)
{
    auto processor = std::make_unique<ZororevaVevuAudioProcessor>();
    setParameter(*processor, "compress", settings.compress);
    setParameter(*processor, "punch", settings.punch);
    setParameter(*processor, "crush", settings.crush);
    setParameter(*processor, "bypass", settings.bypass ? 1.0f : 0.0f);
    processor->prepareToPlay(kSampleRate, kBlockSize);

    const auto programme = makeProgramme();
    juce::AudioBuffer<float> block(2, kBlockSize);
    juce::MidiBuffer midi;
    int blockIndex = 0;
    MeterReaderThread meters(*processor, reader);

    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        // Copying the input in is part of every host's block; it costs about 1 % here.
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom(ch, 0, programme, ch, blockIndex * kBlockSize, kBlockSize);
        processor->processBlock(block, midi);
        benchmark::DoNotOptimize(block.getReadPointer(0));
        benchmark::ClobberMemory();
        blockIndex = (blockIndex + 1) % kNumBlocks;
    }
    reportCounters(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    processor.reset();
}

void chainBenchmark(benchmark::State& state, Settings settings)
{
    ChainSettings chainSettings;
    chainSettings.compress = settings.compress;
    chainSettings.punch = settings.punch;
    chainSettings.crush = settings.crush;
    chainSettings.bypass = settings.bypass ? 1.0f : 0.0f;
    CompressorChain chain;
    chain.prepare(kSampleRate, kBlockSize, chainSettings);

    const auto programme = makeProgramme();
    juce::AudioBuffer<float> block(2, kBlockSize);
    int blockIndex = 0;
    juce::ScopedNoDenormals noDenormals;

    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom(ch, 0, programme, ch, blockIndex * kBlockSize, kBlockSize);
        chain.process(block.getArrayOfWritePointers(), 2, kBlockSize, chainSettings);
        benchmark::DoNotOptimize(block.getReadPointer(0));
        benchmark::ClobberMemory();
        blockIndex = (blockIndex + 1) % kNumBlocks;
    }
    reportCounters(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}
} // namespace

BENCHMARK_CAPTURE(processBlockBenchmark, defaults, kDefaults, MeterReader::none);
BENCHMARK_CAPTURE(processBlockBenchmark, defaults_meters_16ms, kDefaults, MeterReader::editorRate);
BENCHMARK_CAPTURE(processBlockBenchmark, defaults_meters_continuous, kDefaults, MeterReader::continuous);
BENCHMARK_CAPTURE(processBlockBenchmark, compress100_punch100_crush100, kFull, MeterReader::none);
BENCHMARK_CAPTURE(processBlockBenchmark, bypass, kBypass, MeterReader::none);
BENCHMARK_CAPTURE(chainBenchmark, defaults, kDefaults);
BENCHMARK_CAPTURE(chainBenchmark, compress100_punch100_crush100, kFull);
