/*
 * Sweeps two MIDI controllers through one plug-in instance and judges what the host hears of it.
 * The bindings go in through the host state, then audio blocks and message pumping alternate while
 * one log per parameter counts changes and gestures. The logs are read after the listeners are
 * removed: the two bound parameters must end at opposite ends of their range and the others must
 * stay still. Gesture counts are judged for VST3 only.
 */
#include "Checks.h"
#include "HostState.h"

#include <atomic>
#include <thread>

using namespace zoro;

namespace
{
// What the host hears of one parameter: values and change gestures, from whichever thread reports them.
struct ParameterLog : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged(int, float value) override
    {
        ++changes;
        lastValue = value;
    }

    // The conditional yields one of the two counters itself, so a single notification raises
    // either begins or ends.
    void parameterGestureChanged(int, bool starting) override { ++(starting ? begins : ends); }

    std::atomic<int> changes{0}, begins{0}, ends{0};
    // -1 lies outside the normalised range 0 to 1, so a parameter never heard of fails the
    // end-value check: it is 2 away from compress's 1 and 1 away from mix's 0.
    std::atomic<float> lastValue{-1.0f};
};

constexpr int kSweepController = 20; // bound to "compress" through the state
constexpr int kOtherController = 21; // bound to "mix", swept downwards
} // namespace

void runControllerChecks(PluginUnderTest& plugin, ValidationReport& report)
{
    const juce::String name =
        plugin.isVst3() ? "controller sweep: one gesture per knob" : "controller sweep reaches the host";
    ValidationReport::Check check;
    juce::String error;
    auto instance = plugin.create(48000.0, 512, error);
    if (!check.expect(instance != nullptr, error))
        return report.record(plugin.format(), name, check);

    // Bind the controllers the way a saved project does: through the state block.
    auto xml = HostState::readProcessorXml(plugin.format(), PluginHostHarness::getState(*instance));
    if (!check.expect(xml != nullptr, "no processor block in the host state"))
        return report.record(plugin.format(), name, check);
    xml->setAttribute("midiCC_compress", kSweepController);
    xml->setAttribute("midiCC_mix", kOtherController);
    PluginHostHarness::setState(
        *instance,
        HostState::withProcessorXml(plugin.format(), PluginHostHarness::getState(*instance), *xml));

    std::array<ParameterLog, numParameters> logs;
    std::array<juce::AudioProcessorParameter*, numParameters> parameters{};
    // Index i ties together the spec, the parameter and its log. A parameter that is not found
    // stays null and its log stays at zero changes, which fails the compress and mix checks below.
    for (int i = 0; i < numParameters; ++i)
        if ((parameters[(size_t)i] = findOwnParameter(*instance, kParameters[(size_t)i])) != nullptr)
            parameters[(size_t)i]->addListener(&logs[(size_t)i]);

    // One second of sweep in 512-sample blocks at about the pace of real time, then 600 ms without
    // controllers, so that the processor's 16 ms timer forwards the moves and closes the gestures.
    constexpr int sweepBlocks = 94, restBlocks = 56;
    juce::AudioBuffer<float> audio(2, 512);
    for (int block = 0; block < sweepBlocks + restBlocks; ++block)
    {
        juce::MidiBuffer midi;
        if (block < sweepBlocks)
        {
            // The division by sweepBlocks - 1 makes the last block land on the end: block 0 gives
            // 0, block 46 gives 5842 / 93 = 62 and block 93 gives 127. Dividing by 94 would stop
            // at 125, and neither parameter would reach its end value.
            const auto value = block * 127 / (sweepBlocks - 1);
            midi.addEvent(juce::MidiMessage::controllerEvent(1, kSweepController, value), 0);
            midi.addEvent(juce::MidiMessage::controllerEvent(1, kOtherController, 127 - value), 100);
        }
        audio.clear();
        plugin.process(*instance, audio, midi);
        PluginHostHarness::pumpMessages(10);
    }
    PluginHostHarness::pumpMessages(300);

    // The instance outlives the logs, which are destroyed first on return, so it must not keep
    // pointers to them.
    for (int i = 0; i < numParameters; ++i)
        if (parameters[(size_t)i] != nullptr)
            parameters[(size_t)i]->removeListener(&logs[(size_t)i]);

    const auto& compress = logs[compressIndex];
    const auto& mix = logs[mixIndex];
    check.expect(compress.changes >= 10,
                 "the host saw " + juce::String(compress.changes.load()) + " compress values");
    check.expect(std::abs(compress.lastValue - 1.0f) < 1.0e-6f && std::abs(mix.lastValue) < 1.0e-6f,
                 "the sweep ended at compress " + juce::String(compress.lastValue.load()) + ", mix " +
                     juce::String(mix.lastValue.load()));
    if (plugin.isVst3())
        for (const auto* log : {&compress, &mix})
            check.expect(log->begins == 1 && log->ends == 1,
                         juce::String(log->begins.load()) + " gesture begins and " +
                             juce::String(log->ends.load()) + " ends for one sweep");
    for (int i = 0; i < numParameters; ++i)
        if (i != compressIndex && i != mixIndex)
            check.expect(logs[(size_t)i].changes == 0,
                         juce::String(kParameters[(size_t)i].id) + " moved too");

    check.detail = juce::String(compress.changes.load()) + " compress values" +
                   (plugin.isVst3() ? ", 1 gesture each for compress and mix"
                                    : "; gestures: JUCE's LV2 wrapper reports none");
    report.record(plugin.format(), name, check);
}
