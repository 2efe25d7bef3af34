/*
 * Turns the kParameters table into the framework's parameters, on/off rows as bools and the rest
 * as stepped floats, whose display text comes from parameterValueToText().
 */
#include "plugin/Parameters.h"

namespace zoro
{
juce::String parameterValueToText(const ParameterSpec& spec, float value)
{
    if (spec.unit == ParameterUnit::decibels)
        return juce::String(value, 1) + " dB";

    // Percentages show no decimals although the step is 0.1, so 30.4 reads "30%".
    return juce::String(juce::roundToInt(value)) + "%";
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& spec : kParameters)
    {
        const juce::ParameterID parameterId{spec.id, 0};

        if (spec.unit == ParameterUnit::toggle)
        {
            layout.add(std::make_unique<juce::AudioParameterBool>(parameterId, spec.name,
                                                                  spec.defaultValue >= 0.5f));
            continue;
        }

        // The function outlives this loop with its reference to the row, which holds because
        // kParameters has static storage.
        const auto attributes = juce::AudioParameterFloatAttributes().withStringFromValueFunction(
            [&spec](float value, int) { return parameterValueToText(spec, value); });

        layout.add(std::make_unique<juce::AudioParameterFloat>(
            parameterId, spec.name,
            juce::NormalisableRange<float>(spec.minimum, spec.maximum, kParameterStep), spec.defaultValue,
            attributes));
    }

    return layout;
}
} // namespace zoro
