#pragma once

#include "dsp/CompressorChain.h"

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
    float ChainSettings::*chainSetting; // the member of the chain's settings that the value feeds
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

inline constexpr std::array<ParameterSpec, numParameters> kParameters{{
    {"inputGain", "Input", ParameterUnit::decibels, -24.0f, 24.0f, 0.0f, &ChainSettings::inputGain},
    {"compress", "Compress", ParameterUnit::percent, 0.0f, 100.0f, 30.0f, &ChainSettings::compress},
    {"punch", "Punch", ParameterUnit::percent, 0.0f, 100.0f, 50.0f, &ChainSettings::punch},
    {"crush", "Crush", ParameterUnit::percent, 0.0f, 100.0f, 0.0f, &ChainSettings::crush},
    {"outputGain", "Output", ParameterUnit::decibels, -24.0f, 24.0f, 0.0f, &ChainSettings::outputGain},
    {"mix", "Mix", ParameterUnit::percent, 0.0f, 100.0f, 100.0f, &ChainSettings::mix},
    {"autoMakeup", "Auto Makeup", ParameterUnit::toggle, 0.0f, 1.0f, 1.0f, &ChainSettings::autoMakeup},
    {"autoTrim", "Auto Trim", ParameterUnit::decibels, -6.0f, 6.0f, 0.0f, &ChainSettings::autoTrim},
    {"bypass", "Bypass", ParameterUnit::toggle, 0.0f, 1.0f, 0.0f, &ChainSettings::bypass},
}};

// Each parameter feeds a chain setting of its own, and a chain that has not been given settings runs on
// the parameters' defaults: a row without its member, or two rows naming one, do not compile.
constexpr bool eachParameterFeedsItsOwnChainSetting()
{
    for (std::size_t i = 0; i < kParameters.size(); ++i)
    {
        const auto setting = kParameters[i].chainSetting;
        if (setting == nullptr || ChainSettings{}.*setting != kParameters[i].defaultValue)
            return false;
        for (std::size_t j = 0; j < i; ++j)
            if (kParameters[j].chainSetting == setting)
                return false;
    }
    return true;
}
static_assert(sizeof(ChainSettings) == numParameters * sizeof(float),
              "the chain has one setting per parameter");
static_assert(eachParameterFeedsItsOwnChainSetting(), "every parameter feeds its own chain setting");

// The chain setting that the parameter at the index feeds.
inline float& chainSettingOf(ChainSettings& settings, int parameterIndex)
{
    return settings.*kParameters[(std::size_t)parameterIndex].chainSetting;
}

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
