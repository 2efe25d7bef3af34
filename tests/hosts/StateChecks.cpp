#include "Checks.h"
#include "HostState.h"

#include "plugin/FactoryPresets.h"

using namespace zoro;

namespace
{
void randomise(juce::AudioProcessor& instance, juce::Random& random)
{
    for (const auto& spec : kParameters)
        if (auto* parameter = findOwnParameter(instance, spec))
            parameter->setValueNotifyingHost(random.nextFloat());
}

// Lets the values a host set reach an LV2 plug-in (they travel with the next processing call).
void deliver(PluginUnderTest& plugin, juce::AudioProcessor& instance)
{
    juce::AudioBuffer<float> audio(2, 64);
    for (int round = 0; round < 3; ++round)
    {
        audio.clear();
        plugin.process(instance, audio);
        PluginHostHarness::pumpMessages(20);
    }
}

// The host's view of every parameter in its own units; switches as 0 or 1, which is all a switch keeps.
std::array<float, numParameters> plainValues(juce::AudioProcessor& instance)
{
    std::array<float, numParameters> values{};
    for (int i = 0; i < numParameters; ++i)
    {
        const auto& spec = kParameters[(size_t)i];
        auto* parameter = findOwnParameter(instance, spec);
        const auto value = parameter != nullptr ? parameter->getValue() : -1.0f;
        values[(size_t)i] = spec.unit == ParameterUnit::toggle
                                ? (value >= 0.5f ? 1.0f : 0.0f)
                                : spec.minimum + value * (spec.maximum - spec.minimum);
    }
    return values;
}

juce::String describe(const std::array<float, numParameters>& values)
{
    juce::StringArray texts;
    for (int i = 0; i < numParameters; ++i)
        texts.add(juce::String(kParameters[(size_t)i].id) + "=" + juce::String(values[(size_t)i], 2));
    return texts.joinIntoString(" ");
}

// Equal within half the 0.1 step the processor rounds to: a host that set an unrounded normalised value
// keeps that value in its cache, while the other side reports the rounded one.
bool closeEnough(const std::array<float, numParameters>& a, const std::array<float, numParameters>& b)
{
    for (int i = 0; i < numParameters; ++i)
        if (std::abs(a[(size_t)i] - b[(size_t)i]) > 0.051f)
            return false;
    return true;
}
} // namespace

void runStateChecks(PluginUnderTest& plugin, ValidationReport& report)
{
    ValidationReport::Check roundTrip;
    juce::String error;
    auto instance = plugin.create(48000.0, 512, error);
    if (!roundTrip.expect(instance != nullptr, error))
        return report.record(plugin.format(), "state get, randomise, set, get", roundTrip);

    juce::Random random(11);
    instance->setCurrentProgram(3);
    deliver(plugin, *instance);
    randomise(*instance, random);
    deliver(plugin, *instance);

    const auto saved = PluginHostHarness::getState(*instance);
    const auto xml = HostState::readProcessorXml(plugin.format(), saved);
    roundTrip.expect(xml != nullptr && xml->hasTagName("PARAMETERS"),
                     "no PARAMETERS block in the host state");
    const auto valuesBefore = plainValues(*instance);

    randomise(*instance, random);
    deliver(plugin, *instance);
    PluginHostHarness::setState(*instance, saved);
    deliver(plugin, *instance);

    const auto restored = PluginHostHarness::getState(*instance);
    roundTrip.expect(closeEnough(plainValues(*instance), valuesBefore),
                     "values after restore: " + describe(plainValues(*instance)) +
                         "; saved: " + describe(valuesBefore));
    roundTrip.expect(restored == saved, "the second state differs from the first (" +
                                            juce::String(saved.getSize()) + " and " +
                                            juce::String(restored.getSize()) + " bytes)");
    roundTrip.detail = juce::String(saved.getSize()) + " bytes, identical";
    report.record(plugin.format(), "state get, randomise, set, get", roundTrip);
}

void runCrossFormatStateCheck(PluginUnderTest& vst3, PluginUnderTest& lv2, ValidationReport& report)
{
    ValidationReport::Check check;
    juce::String error;
    auto from = vst3.create(48000.0, 512, error);
    auto to = lv2.create(48000.0, 512, error);
    if (!check.expect(from != nullptr && to != nullptr, error))
        return report.record("both", "state from VST3 to LV2 and back", check);

    juce::Random random(12);
    randomise(*from, random);
    deliver(vst3, *from);

    // The processor's block is the same in both formats; only the host's wrapping around it differs.
    const auto xml = HostState::readProcessorXml("VST3", PluginHostHarness::getState(*from));
    const auto moved = xml != nullptr
                           ? HostState::withProcessorXml("LV2", PluginHostHarness::getState(*to), *xml)
                           : juce::MemoryBlock();
    if (!check.expect(moved.getSize() > 0, "no processor block to move"))
        return report.record("both", "state from VST3 to LV2 and back", check);

    PluginHostHarness::setState(*to, moved);
    deliver(lv2, *to);
    check.expect(closeEnough(plainValues(*to), plainValues(*from)),
                 "LV2 has " + describe(plainValues(*to)) + "; VST3 had " + describe(plainValues(*from)));

    const auto back = HostState::readProcessorXml("LV2", PluginHostHarness::getState(*to));
    check.expect(back != nullptr && back->isEquivalentTo(xml.get(), false),
                 "the LV2 instance saves another block");
    check.detail = "parameters equal, block saved back unchanged";
    report.record("both", "state from VST3 to LV2 and back", check);
}
