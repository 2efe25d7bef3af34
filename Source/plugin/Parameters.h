#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace zoro
{
// The one table of the processor's nine parameters, in host index order. Presets, saved state,
// MIDI slots, the editor's attachments and the render tool's --set all read it.
enum class ParameterUnit
{
    decibels, // text "-3.5 dB"
    percent,  // text "30%"
    toggle    // framework text
};

struct ParameterSpec
{
    const char* id;
    const char* name;
    ParameterUnit unit;
    float minimum;
    float maximum;
    float defaultValue;
};

// Index of each parameter in kParameters.
enum ParameterIndex : int
{
    inputGainIndex,
    compressIndex,
    punchIndex,
    crushIndex,
    outputGainIndex,
    mixIndex,
    autoMakeupIndex,
    autoTrimIndex,
    bypassIndex,
    numParameters
};

inline constexpr std::array<ParameterSpec, numParameters> kParameters{ {
    { "inputGain", "Input", ParameterUnit::decibels, -24.0f, 24.0f, 0.0f },
    { "compress", "Compress", ParameterUnit::percent, 0.0f, 100.0f, 30.0f },
    { "punch", "Punch", ParameterUnit::percent, 0.0f, 100.0f, 50.0f },
    { "crush", "Crush", ParameterUnit::percent, 0.0f, 100.0f, 0.0f },
    { "outputGain", "Output", ParameterUnit::decibels, -24.0f, 24.0f, 0.0f },
    { "mix", "Mix", ParameterUnit::percent, 0.0f, 100.0f, 100.0f },
    { "autoMakeup", "Auto Makeup", ParameterUnit::toggle, 0.0f, 1.0f, 1.0f },
    { "autoTrim", "Auto Trim", ParameterUnit::decibels, -6.0f, 6.0f, 0.0f },
    { "bypass", "Bypass", ParameterUnit::toggle, 0.0f, 1.0f, 0.0f },
} };

// The parameters' defaults, in table order.
constexpr std::array<float, numParameters> defaultParameterValues()
{
    std::array<float, numParameters> values{};
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = kParameters[i].defaultValue;
    return values;
}

// The six knobs, in knob index order, are the first six parameters; MIDI slots, learn targets,
// the editor's knobs and the "midiCC_" state keys all use this order.
inline constexpr int kNumKnobs = 6;

// Presets set the first eight parameters (everything but "bypass"); the processor listens to them.
inline constexpr int kNumPresetParameters = 8;

inline constexpr float kParameterStep = 0.1f;

// Display text of a float parameter's value in its own units.
juce::String parameterValueToText(const ParameterSpec& spec, float value);

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
} // namespace zoro
