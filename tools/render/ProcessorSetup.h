#pragma once

#include "CommandLine.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The processor's factory presets, as a host sees them: its programs that have a name, one line each
// ("3  Vocal Presence"), in program order.
juce::StringArray presetListing(juce::AudioProcessor& processor);

// Program index for a preset name (exact, in any case) or index; -1 when there is none.
int findPreset(juce::AudioProcessor& processor, const juce::String& nameOrIndex);

// One line for an unknown --preset, listing the presets there are.
juce::String unknownPresetMessage(juce::AudioProcessor& processor, const juce::String& nameOrIndex);

// The preset (when presetIndex >= 0), then each --set value through the parameter's normalised value.
juce::Result applySettings(juce::AudioProcessor& processor, int presetIndex,
                           const std::vector<ParameterSetting>& settings);

// Every parameter's value in its own units, in table order, as the processor holds it.
struct ParameterValue
{
    const zoro::ParameterSpec* spec;
    float value;
};
std::vector<ParameterValue> parameterValues(juce::AudioProcessor& processor);

// Sets the processor up as a host does before an offline render: the bus layout of the file, then
// applySettings, and last prepareToPlay, so the render starts from these values without gliding to them.
juce::Result prepareProcessor(juce::AudioProcessor& processor, int presetIndex,
                              const std::vector<ParameterSetting>& settings, int numChannels,
                              double sampleRate, int blockSize);
