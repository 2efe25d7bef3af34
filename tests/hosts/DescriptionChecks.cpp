/*
 * Checks what a plug-in tells a host about itself: its name, parameters, programs, latency, tail,
 * MIDI and bus layouts. One instance is created and handed to the helpers in turn, each of which
 * compares its answers with the product's own tables and records its report lines. Where the VST3
 * and LV2 hosts show different things, the expectation follows the format. If no instance can be
 * created, a single failure is reported and the rest does not run.
 */
#include "Checks.h"

#include "plugin/FactoryPresets.h"

using namespace zoro;

namespace
{
// Display texts from the product's definition of each unit: one decimal then " dB", a whole number then "%".
struct TextCase
{
    const char* id;
    float value;
    const char* text;
};

// Both 29.5 and 30.5 are expected as "30%" because a tie rounds to the even number; rounding
// halves up would give 31 for the second.
constexpr TextCase kTextCases[] = {
    {"inputGain", 12.34f, "12.3 dB"}, {"inputGain", -24.0f, "-24.0 dB"}, {"compress", 29.5f, "30%"},
    {"compress", 30.5f, "30%"},       {"autoTrim", 6.0f, "6.0 dB"},      {"mix", 100.0f, "100%"},
    {"bypass", 1.0f, "On"},           {"autoMakeup", 0.0f, "Off"},
};

// Wrapping the id in a juce::String compares the characters, not the pointers. The caller passes
// over a null result, so the ids in kTextCases have to match those in kParameters.
const ParameterSpec* specFor(const char* id)
{
    for (const auto& spec : kParameters)
        if (juce::String(spec.id) == id)
            return &spec;
    return nullptr;
}

// Maps a plain value linearly, the minimum to 0 and the maximum to 1: in a range of 0 to 100, 30
// becomes 0.3. The two ends must differ, or this divides by zero.
float normalised(const ParameterSpec& spec, float value)
{
    return (value - spec.minimum) / (spec.maximum - spec.minimum);
}

bool isFormatOwnParameter(juce::AudioPluginInstance& instance, juce::AudioProcessorParameter* parameter)
{
    // What JUCE's VST3 wrapper adds around the processor: its own bypass switch, the "Program" selector
    // and the 16 × 130 controller parameters through which hosts map MIDI controllers.
    const auto name = parameter->getName(64);
    return parameter == instance.getBypassParameter() || name == "Program" || name.startsWith("MIDI CC ");
}

void checkParameters(PluginUnderTest& plugin, juce::AudioPluginInstance& instance, ValidationReport& report)
{
    // Separate checks give each topic its own report line, so a wrong default does not also mark
    // the names as failed.
    ValidationReport::Check found, rangesAndDefaults, texts;

    juce::StringArray ownNames;
    // Counting what remains after the wrapper's additions catches surplus parameters, which the
    // loop over kParameters below would not notice.
    for (auto* parameter : instance.getParameters())
        if (!isFormatOwnParameter(instance, parameter))
            ownNames.add(parameter->getName(64));
    found.expect(ownNames.size() == numParameters,
                 juce::String(ownNames.size()) + " parameters, expected 9: " + ownNames.joinIntoString(", "));

    for (const auto& spec : kParameters)
    {
        auto* parameter = findOwnParameter(instance, spec);
        // A missing parameter fails the names check once and is then passed over, since the lines
        // below dereference it.
        if (!found.expect(parameter != nullptr, juce::String("no parameter \"") + spec.name + "\""))
            continue;

        found.expect(parameter->getName(64) == spec.name,
                     juce::String(spec.id) + " is named \"" + parameter->getName(64) + "\"");
        rangesAndDefaults.expect(
            std::abs(parameter->getDefaultValue() - normalised(spec, spec.defaultValue)) < 1.0e-6f,
            juce::String(spec.id) + " default " + juce::String(parameter->getDefaultValue()));

        // The plain range shows in the texts of the normalised ends: the product's own texts through VST3,
        // the plain number through JUCE's LV2 host, which reads the range from the bundle.
        const auto low = parameter->getText(0.0f, 64), high = parameter->getText(1.0f, 64);
        // Toggles come first because they are expected to show words in both formats, while the
        // other units depend on the format.
        if (spec.unit == ParameterUnit::toggle)
        {
            rangesAndDefaults.expect(low == "Off" && high == "On",
                                     juce::String(spec.id) + " shows " + low + " .. " + high);
        }
        else if (plugin.isVst3())
        {
            {
                const auto suffix = spec.unit == ParameterUnit::decibels ? " dB" : "%";
                // Builds the expected text by the product's rules: 12.34 in decibels becomes "12.3
                // dB", and 29.5 in percent becomes "30%".
                const auto format = [&](float v)
                {
                    return (spec.unit == ParameterUnit::decibels ? juce::String(v, 1)
                                                                 : juce::String(juce::roundToInt(v))) +
                           suffix;
                };
                rangesAndDefaults.expect(low == format(spec.minimum) && high == format(spec.maximum),
                                         juce::String(spec.id) + " range " + low + " .. " + high);
            }
        }
        else
        {
            // Only the number in the text counts here, so no unit is expected. The comparison is
            // exact, which suits range ends that their text can reproduce without rounding.
            rangesAndDefaults.expect(low.getFloatValue() == spec.minimum &&
                                         high.getFloatValue() == spec.maximum,
                                     juce::String(spec.id) + " range " + low + " .. " + high);
        }
    }

    report.record(plugin.format(), "parameters: names", found);
    report.record(plugin.format(), "parameters: ranges and defaults", rangesAndDefaults);

    if (!plugin.isVst3())
    {
        report.skip(plugin.format(), "parameters: display texts",
                    "LV2 carries no value texts; JUCE's LV2 host shows the plain number");
        return;
    }

    for (const auto& textCase : kTextCases)
        if (const auto* spec = specFor(textCase.id))
            if (auto* parameter = findOwnParameter(instance, *spec))
            {
                // The value goes in normalised and comes back as text, so this covers the
                // plug-in's conversion to plain units as well as its rounding.
                const auto text = parameter->getText(normalised(*spec, textCase.value), 64);
                texts.expect(text == textCase.text, juce::String(textCase.id) + " at " +
                                                        juce::String(textCase.value) + " shows \"" + text +
                                                        "\", expected \"" + textCase.text + "\"");
            }
    report.record(plugin.format(), "parameters: display texts", texts);
}

void checkPrograms(PluginUnderTest& plugin, juce::AudioPluginInstance& instance, ValidationReport& report)
{
    ValidationReport::Check programs;
    programs.expect(instance.getNumPrograms() == kNumFactoryPresets,
                    juce::String(instance.getNumPrograms()) + " programs, expected 14");

    // JUCE's LV2 host lists presets in the order of their URIs, so names are compared as a set there.
    juce::StringArray names;
    for (int i = 0; i < instance.getNumPrograms(); ++i)
        names.add(instance.getProgramName(i));

    // The loop runs over the expected presets, not the reported ones. If the plug-in reports
    // fewer, names[i] past the end is an empty string in JUCE and fails as a mismatch. For LV2,
    // the count check above together with this search leaves no room for extra programs, as long
    // as the preset names differ.
    for (int i = 0; i < kNumFactoryPresets; ++i)
    {
        const juce::String expected(kFactoryPresets[(size_t)i].name);
        if (plugin.isVst3())
            programs.expect(names[i] == expected, "program " + juce::String(i) + " is \"" + names[i] + "\"");
        else
            programs.expect(names.contains(expected), "no program \"" + expected + "\"");
    }
    report.record(plugin.format(), "programs: 14 factory presets", programs);
}

void checkLayouts(PluginUnderTest& plugin, juce::AudioPluginInstance& instance, ValidationReport& report)
{
    using Set = juce::AudioChannelSet;
    struct LayoutCase
    {
        Set input, output;
        bool accepted;
        const char* name;
    };
    // Equal mono or stereo on both sides is accepted; a change of width between input and output,
    // or more than two channels, is refused.
    const LayoutCase cases[] = {
        {Set::mono(), Set::mono(), true, "mono"},
        {Set::stereo(), Set::stereo(), true, "stereo"},
        {Set::mono(), Set::stereo(), false, "mono to stereo"},
        {Set::stereo(), Set::mono(), false, "stereo to mono"},
        {Set::create5point1(), Set::create5point1(), false, "5.1"},
    };

    ValidationReport::Check layouts;
    juce::StringArray accepted;
    for (const auto& layoutCase : cases)
    {
        // Each case starts from the instance's current layout and replaces only the first input
        // and output bus, so the number of buses stays as the instance has it. The layout is only
        // asked about, not applied, so no case affects the next.
        auto layout = instance.getBusesLayout();
        layout.inputBuses.getReference(0) = layoutCase.input;
        layout.outputBuses.getReference(0) = layoutCase.output;
        const auto supported = instance.checkBusesLayoutSupported(layout);
        if (supported)
            accepted.add(layoutCase.name);

        // An LV2 bundle declares a fixed set of ports: only the stereo layout it was built with exists there.
        const auto expected =
            plugin.isVst3() ? layoutCase.accepted : juce::String(layoutCase.name) == "stereo";
        layouts.expect(supported == expected,
                       juce::String(layoutCase.name) + (supported ? " accepted" : " refused"));
    }
    // A disabled input is not in the table: VST3 and LV2 hosts switch buses off without asking the plug-in.
    layouts.detail = "accepted: " + accepted.joinIntoString(", ");
    report.record(plugin.format(), "bus layouts", layouts);
}
} // namespace

void runDescriptionChecks(PluginUnderTest& plugin, ValidationReport& report)
{
    juce::String error;
    auto instance = plugin.host.create(plugin.plugin, 48000.0, 512, error);
    if (instance == nullptr)
    {
        report.fail(plugin.format(), "loads", error);
        return;
    }

    ValidationReport::Check loads;
    // The name is checked in two places: what the instance reports, and the description a host can
    // list before it creates one.
    loads.expect(instance->getName() == "Zororeva Vevu", "named \"" + instance->getName() + "\"");
    loads.expect(plugin.plugin.description.name == "Zororeva Vevu",
                 "described as \"" + plugin.plugin.description.name + "\"");
    loads.detail = instance->getName() + " " + plugin.plugin.description.version;
    report.record(plugin.format(), "loads and is named", loads);

    checkParameters(plugin, *instance, report);
    checkPrograms(plugin, *instance, report);

    ValidationReport::Check characteristics;
    // The characteristics are read between prepareToPlay() and releaseResources(), as a host would
    // read them for a running plug-in.
    instance->prepareToPlay(48000.0, 512);
    characteristics.expect(instance->getLatencySamples() == 0,
                           "latency " + juce::String(instance->getLatencySamples()));
    characteristics.expect(instance->getTailLengthSeconds() == 0.0,
                           "tail " + juce::String(instance->getTailLengthSeconds()) + " s");
    characteristics.expect(instance->acceptsMidi(), "MIDI input refused");
    characteristics.expect(!instance->producesMidi(), "claims MIDI output");
    instance->releaseResources();
    report.record(plugin.format(), "latency 0, tail 0, MIDI in", characteristics);

    // Comes after releaseResources() because VST3 lets a host negotiate bus arrangements only
    // while the plug-in is inactive.
    checkLayouts(plugin, *instance, report);
}
