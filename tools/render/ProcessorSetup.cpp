/*
 * Turns a preset choice and a list of parameter values into the state of a live processor, and
 * reads that state back in the parameters' own units. Listing, lookup and error message share one
 * test of what counts as a preset, so they agree on the same indices. An index found by findPreset
 * can go on to prepareProcessor, which sets the buses, calls applySettings and prepares playback
 * last. Parameters are reached through the IDs in kParameters; nothing is kept here between calls.
 */
#include "ProcessorSetup.h"

using namespace zoro;

namespace
{
// The cast skips parameters of other types. Null when no ID matches, so callers have to check.
juce::RangedAudioParameter* findParameter(juce::AudioProcessor& processor, const juce::String& id)
{
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
            if (ranged->getParameterID() == id)
                return ranged;
    return nullptr;
}

// The range test stands first, so getProgramName is not asked for an index outside the program
// list.
bool hasPreset(juce::AudioProcessor& processor, int index)
{
    return index >= 0 && index < processor.getNumPrograms() && processor.getProgramName(index).isNotEmpty();
}
} // namespace

juce::StringArray presetListing(juce::AudioProcessor& processor)
{
    juce::StringArray lines;
    for (int i = 0; i < processor.getNumPrograms(); ++i)
        if (hasPreset(processor, i))
            lines.add(juce::String(i).paddedLeft(' ', 2) + "  " + processor.getProgramName(i));
    return lines;
}

int findPreset(juce::AudioProcessor& processor, const juce::String& nameOrIndex)
{
    // Names go first: a program named "7" is found by that name even when it sits at another
    // index.
    for (int i = 0; i < processor.getNumPrograms(); ++i)
        if (hasPreset(processor, i) && processor.getProgramName(i).equalsIgnoreCase(nameOrIndex))
            return i;

    // Digits only, so "-1" finds nothing, and at most six of them, so the number fits an int:
    // "999999" is converted, "1000000" is turned away.
    if (nameOrIndex.isEmpty() || !nameOrIndex.containsOnly("0123456789") || nameOrIndex.length() > 6)
        return -1;

    const auto index = nameOrIndex.getIntValue();
    return hasPreset(processor, index) ? index : -1;
}

juce::String unknownPresetMessage(juce::AudioProcessor& processor, const juce::String& nameOrIndex)
{
    const auto unknown = "unknown preset '" + nameOrIndex + "'";
    juce::StringArray presets;
    for (int i = 0; i < processor.getNumPrograms(); ++i)
        if (hasPreset(processor, i))
            presets.add(juce::String(i) + " " + processor.getProgramName(i));

    if (presets.isEmpty())
        return unknown + "; this build has no factory presets";
    return unknown + "; give a name or an index: " + presets.joinIntoString(", ");
}

juce::Result applySettings(juce::AudioProcessor& processor, int presetIndex,
                           const std::vector<ParameterSetting>& settings)
{
    // The preset comes before the single values, which then override what it set.
    if (presetIndex >= 0)
        processor.setCurrentProgram(presetIndex);

    for (const auto& setting : settings)
    {
        const auto* id = kParameters[(size_t)setting.parameterIndex].id;
        auto* parameter = findParameter(processor, id);
        // Stopping here leaves the preset and the values set before this one in place.
        if (parameter == nullptr)
            return juce::Result::fail("the processor has no parameter '" + juce::String(id) + "'");
        parameter->setValueNotifyingHost(parameter->convertTo0to1(setting.value));
    }
    return juce::Result::ok();
}

std::vector<ParameterValue> parameterValues(juce::AudioProcessor& processor)
{
    std::vector<ParameterValue> values;
    // A table entry the processor lacks is left out, so match results by spec, not by position.
    for (const auto& spec : kParameters)
        if (const auto* parameter = findParameter(processor, spec.id))
            values.push_back({&spec, parameter->convertFrom0to1(parameter->getValue())});
    return values;
}

juce::Result prepareProcessor(juce::AudioProcessor& processor, int presetIndex,
                              const std::vector<ParameterSetting>& settings, int numChannels,
                              double sampleRate, int blockSize)
{
    const auto channelSet = juce::AudioChannelSet::canonicalChannelSet(numChannels);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(channelSet);
    layout.outputBuses.add(channelSet);
    if (!processor.setBusesLayout(layout))
        return juce::Result::fail("the processor does not accept " + channelSet.getDescription() + " audio");

    if (const auto applied = applySettings(processor, presetIndex, settings); applied.failed())
        return applied;

    // Set before prepareToPlay, so the processor can already see that it renders offline when it
    // prepares.
    processor.setNonRealtime(true);
    processor.setRateAndBufferSizeDetails(sampleRate, blockSize);
    processor.prepareToPlay(sampleRate, blockSize);
    return juce::Result::ok();
}
