/*
 * Feeds the plugin's processor with fixed test signals and controller messages, scenario by
 * scenario, so that a caller can run processBlock alone in a real-time context. The calls share
 * one Session and must keep their order: begin, then for each scenario prepare, fill and process
 * for every block, and finish, and at last end. Whatever may allocate, such as creating the
 * processor, sizing buffers or building MIDI, happens outside the process call. A setup error ends
 * the program with exit code 2.
 */
#include "RealtimeScenarios.h"

#include "plugin/PluginProcessor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 512;
constexpr int kBlocks = 64;
constexpr int kBoundController = 20; // bound to the compress knob

// The list below fills these fields by position, so their order matters.
struct Scenario
{
    std::string name;
    int numChannels = 2;
    std::map<std::string, float> settings; // parameter ID to value in its own units
    int preset = -1;                       // factory preset applied first, -1 for none
    int controllersPerBlock = 0;           // messages of the bound controller in every block
};

std::vector<Scenario> makeScenarios()
{
    std::vector<Scenario> list = {
        {"defaults, stereo", 2, {}},
        {"defaults, mono", 1, {}},
        {"bypass", 2, {{"bypass", 1.0f}}},
        {"compress 100, punch 100, crush 100",
         2,
         {{"compress", 100.0f}, {"punch", 100.0f}, {"crush", 100.0f}}},
        {"crush 85 with its dark clip, mix 40", 2, {{"crush", 85.0f}, {"compress", 70.0f}, {"mix", 40.0f}}},
        {"hot input, output up", 2, {{"inputGain", 24.0f}, {"outputGain", 24.0f}}},
        {"controller flood filling the automation ring", 2, {}, -1, 400},
        {"controller flood while bypassed", 2, {{"bypass", 1.0f}}, -1, 400},
    };
    for (int preset = 0; preset < 14; ++preset)
        list.push_back({"factory preset " + std::to_string(preset), 2, {}, preset});
    return list;
}

// Built once and never changed afterwards, which keeps the Scenario pointer in Session and the
// name pointers handed to the caller valid.
const std::vector<Scenario>& scenarios()
{
    static const auto list = makeScenarios();
    return list;
}

// The JUCE initialiser comes first because members are destroyed in reverse order: the framework
// must outlive the processor and buffers.
struct Session
{
    juce::ScopedJuceInitialiser_GUI juce;
    const Scenario* scenario = nullptr;
    std::unique_ptr<ZororevaVevuAudioProcessor> processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

std::unique_ptr<Session> currentSession;

Session& session()
{
    return *currentSession;
}

[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "real-time harness: %s\n", message.c_str());
    std::exit(2);
}
} // namespace

void beginRealtimeScenarios()
{
    currentSession = std::make_unique<Session>();
}
void endRealtimeScenarios()
{
    currentSession.reset();
}

int realtimeScenarioCount()
{
    return (int)scenarios().size();
}
const char* realtimeScenarioName(int scenario)
{
    return scenarios()[(size_t)scenario].name.c_str();
}
int realtimeScenarioBlockCount()
{
    return kBlocks;
}

void prepareRealtimeScenario(int index)
{
    auto& s = session();
    s.scenario = &scenarios()[(size_t)index];
    s.processor = std::make_unique<ZororevaVevuAudioProcessor>();
    auto& processor = *s.processor;

    const auto set =
        s.scenario->numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(set);
    layout.outputBuses.add(set);
    if (!processor.setBusesLayout(layout))
        fail("layout refused for " + s.scenario->name);

    // The preset goes first, so a scenario's own settings override it.
    if (s.scenario->preset >= 0)
        processor.setCurrentProgram(s.scenario->preset);
    for (const auto& [id, value] : s.scenario->settings)
    {
        auto* parameter = processor.apvts.getParameter(id);
        if (parameter == nullptr)
            fail("unknown parameter " + id);
        parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
    }
    processor.midiCcAssignments[1].store(kBoundController);
    // Comes after all parameters are set, so the processor is prepared with the scenario's values.
    processor.prepareToPlay(kSampleRate, kBlockSize);

    s.buffer.setSize(s.scenario->numChannels, kBlockSize);
    // Reserved ahead for the flood: 400 three-byte messages, each stored with six bytes of
    // position and size, take 3600 bytes.
    s.midi.ensureSize(4096);
}

void fillRealtimeScenarioBlock(int block)
{
    auto& s = session();
    // Seeding by block number makes every run repeatable. One generator serves all channels in
    // turn, so left and right get different noise.
    juce::Random random(block + 1);
    for (int ch = 0; ch < s.buffer.getNumChannels(); ++ch)
        for (int n = 0; n < kBlockSize; ++n)
        {
            // The tone is about 500 Hz and its phase continues across blocks. Every eighth block
            // opens with a 64-sample burst, so peaks can reach 0.6 + 0.15 + 1.0 = 1.75, well over
            // full scale.
            const float tone = std::sin(0.0654f * float(n + block * kBlockSize));
            const float burst = (block % 8 == 0 && n < 64) ? 1.0f : 0.0f;
            s.buffer.setSample(ch, n, 0.6f * tone + 0.3f * (random.nextFloat() - 0.5f) + burst);
        }

    s.midi.clear();
    // Neighbouring messages carry different values, so each one is a real change. With 400
    // messages the positions run from 0 to 399, one per sample.
    for (int i = 0; i < s.scenario->controllersPerBlock; ++i)
        s.midi.addEvent(juce::MidiMessage::controllerEvent(1, kBoundController, (block * 7 + i) % 128),
                        i % kBlockSize);
}

void processRealtimeScenarioBlock()
{
    auto& s = session();
    s.processor->processBlock(s.buffer, s.midi);
}

void finishRealtimeScenario()
{
    session().processor.reset();
}
