// Costs on the message thread (saving and restoring state, refusing a hostile block: time per call)
// and on the audio thread (the MIDI scan: controller messages per second).
#include "plugin/PluginProcessor.h"

#include "StateBlock.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <string>

using namespace zoro;

namespace
{
void saveState(benchmark::State& state)
{
    ZororevaVevuAudioProcessor processor;
    processor.loadFactoryPreset(3);
    juce::MemoryBlock block;
    for (auto _ : state)
    {
        processor.getStateInformation(block);
        benchmark::DoNotOptimize(block.getData());
    }
}

void restoreState(benchmark::State& state)
{
    ZororevaVevuAudioProcessor source;
    source.loadFactoryPreset(3);
    juce::MemoryBlock block;
    source.getStateInformation(block);

    ZororevaVevuAudioProcessor processor;
    for (auto _ : state)
        processor.setStateInformation(block.getData(), (int)block.getSize());
}

// A well-formed block nested range(0) levels deep, refused before any recursive parsing.
void refuseDeepNesting(benchmark::State& state)
{
    const auto levels = (size_t)state.range(0);
    std::string text = "<PARAMETERS>";
    text.reserve(levels * 7 + 32);
    for (size_t i = 1; i < levels; ++i)
        text += "<a>";
    for (size_t i = 1; i < levels; ++i)
        text += "</a>";
    text += "</PARAMETERS>";
    const auto block = test::wrapInStateBlock(text);

    ZororevaVevuAudioProcessor processor;
    for (auto _ : state)
        processor.setStateInformation(block.getData(), (int)block.getSize());
}

// range(0) controller messages for one bound knob in an empty block: only the scan runs. Past the
// first 255 the ring is full, as in a flood.
void midiScan(benchmark::State& state)
{
    ZororevaVevuAudioProcessor processor;
    processor.midiCcAssignments[compressIndex].store(20);
    juce::MidiBuffer midi;
    for (int i = 0; i < state.range(0); ++i)
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 20, i % 128), i);
    juce::AudioBuffer<float> empty(2, 0);

    for (auto _ : state)
        processor.processBlock(empty, midi);

    state.SetItemsProcessed(state.iterations() * state.range(0));
}
} // namespace

BENCHMARK(saveState)->Unit(benchmark::kMicrosecond);
BENCHMARK(restoreState)->Unit(benchmark::kMicrosecond);
BENCHMARK(refuseDeepNesting)->Arg(8192)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(midiScan)->Arg(16)->Arg(1024);
