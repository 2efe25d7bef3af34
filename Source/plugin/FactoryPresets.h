#pragma once

#include "plugin/Parameters.h"

#include <array>
#include <string_view>

namespace zoro
{
// One value of a preset, by parameter ID, in the parameter's own units (dB for the gains, 0 to 100 for
// the percentages, 1 = on for "autoMakeup").
struct PresetValue
{
    const char* parameterId;
    float value;
};

// A factory preset sets every parameter but "bypass", each named by its ID, so that an edit of the
// parameter table cannot shift a value onto another parameter.
struct FactoryPreset
{
    const char* name;
    std::array<PresetValue, kNumPresetParameters> values;

    // The value this preset gives the parameter; every preset names each of the first
    // kNumPresetParameters parameters once (checked below, at compile time).
    constexpr float valueOf(std::string_view parameterId) const
    {
        for (const auto& entry : values)
            if (entry.parameterId != nullptr && parameterId == entry.parameterId)
                return entry.value;
        return 0.0f;
    }
};

inline constexpr int kNumFactoryPresets = 14;

// The factory presets in program order: the host programs (which the render tool uses) and the
// editor's preset box both read this table. Kept as a table, two lines per preset.
// clang-format off
inline constexpr std::array<FactoryPreset, kNumFactoryPresets> kFactoryPresets{{
    {"Drum Punch",
     {{{"inputGain", 0.0f}, {"compress", 62.0f}, {"punch", 82.0f}, {"crush", 22.0f},
       {"outputGain", -1.0f}, {"mix", 100.0f}, {"autoMakeup", 1.0f}, {"autoTrim", -0.3f}}}},
    {"Parallel Smash",
     {{{"inputGain", 0.0f}, {"compress", 84.0f}, {"punch", 24.0f}, {"crush", 78.0f},
       {"outputGain", -2.2f}, {"mix", 52.0f}, {"autoMakeup", 1.0f}, {"autoTrim", -0.5f}}}},
    {"Vocal Leveler",
     {{{"inputGain", 0.0f}, {"compress", 44.0f}, {"punch", 56.0f}, {"crush", 11.0f},
       {"outputGain", -0.8f}, {"mix", 100.0f}, {"autoMakeup", 1.0f}, {"autoTrim", 0.0f}}}},
    {"Vocal Presence",
     {{{"inputGain", 0.0f}, {"compress", 58.0f}, {"punch", 68.0f}, {"crush", 24.0f},
       {"outputGain", -1.1f}, {"mix", 86.0f}, {"autoMakeup", 1.0f}, {"autoTrim", -0.2f}}}},
    {"Bass Control",
     {{{"inputGain", 0.0f}, {"compress", 54.0f}, {"punch", 40.0f}, {"crush", 18.0f},
       {"outputGain", -0.6f}, {"mix", 100.0f}, {"autoMakeup", 1.0f}, {"autoTrim", 0.0f}}}},
    {"Instrument Glue",
     {{{"inputGain", 0.0f}, {"compress", 36.0f}, {"punch", 61.0f}, {"crush", 9.0f},
       {"outputGain", -0.4f}, {"mix", 100.0f}, {"autoMakeup", 1.0f}, {"autoTrim", 0.0f}}}},
    {"Mix Bus Glue",
     {{{"inputGain", 0.0f}, {"compress", 33.0f}, {"punch", 72.0f}, {"crush", 6.0f},
       {"outputGain", -0.5f}, {"mix", 100.0f}, {"autoMakeup", 1.0f}, {"autoTrim", 0.0f}}}},
    {"Drums - Snap Control",
     {{{"inputGain", 0.0f}, {"compress", 48.0f}, {"punch", 76.0f}, {"crush", 16.0f},
       {"outputGain", -0.7f}, {"mix", 100.0f}, {"autoMakeup", 1.0f}, {"autoTrim", -0.2f}}}},
    {"Drums - Room Crush",
     {{{"inputGain", 0.0f}, {"compress", 78.0f}, {"punch", 32.0f}, {"crush", 70.0f},
       {"outputGain", -2.4f}, {"mix", 58.0f}, {"autoMakeup", 1.0f}, {"autoTrim", -0.6f}}}},
    {"Vocals - Pop Clamp",
     {{{"inputGain", 0.0f}, {"compress", 52.0f}, {"punch", 63.0f}, {"crush", 18.0f},
       {"outputGain", -0.9f}, {"mix", 92.0f}, {"autoMakeup", 1.0f}, {"autoTrim", -0.1f}}}},
    {"Vocals - Parallel Lift",
     {{{"inputGain", 0.0f}, {"compress", 66.0f}, {"punch", 30.0f}, {"crush", 44.0f},
       {"outputGain", -1.4f}, {"mix", 63.0f}, {"autoMakeup", 1.0f}, {"autoTrim", -0.3f}}}},
    {"Bass - Tight Sustain",
     {{{"inputGain", 0.0f}, {"compress", 60.0f}, {"punch", 34.0f}, {"crush", 26.0f},
       {"outputGain", -0.8f}, {"mix", 95.0f}, {"autoMakeup", 1.0f}, {"autoTrim", -0.1f}}}},
    {"Guitar - Rhythm Glue",
     {{{"inputGain", 0.0f}, {"compress", 41.0f}, {"punch", 57.0f}, {"crush", 12.0f},
       {"outputGain", -0.5f}, {"mix", 100.0f}, {"autoMakeup", 1.0f}, {"autoTrim", 0.0f}}}},
    {"Master - Loud Glue",
     {{{"inputGain", 0.0f}, {"compress", 29.0f}, {"punch", 66.0f}, {"crush", 5.0f},
       {"outputGain", -0.4f}, {"mix", 78.0f}, {"autoMakeup", 1.0f}, {"autoTrim", 0.0f}}}},
}};
// clang-format on

// Whether the preset names each of the first kNumPresetParameters parameters exactly once and nothing
// else: no unknown ID, no "bypass", no parameter left out or given twice.
constexpr bool namesEveryPresetParameterOnce(const FactoryPreset& preset)
{
    for (int i = 0; i < kNumPresetParameters; ++i)
    {
        int times = 0;
        for (const auto& entry : preset.values)
            if (entry.parameterId != nullptr &&
                std::string_view(entry.parameterId) == kParameters[(std::size_t)i].id)
                ++times;
        if (times != 1)
            return false;
    }
    return true;
}

constexpr bool everyPresetNamesEveryPresetParameterOnce()
{
    for (const auto& preset : kFactoryPresets)
        if (!namesEveryPresetParameterOnce(preset))
            return false;
    return true;
}
static_assert(everyPresetNamesEveryPresetParameterOnce(),
              "a factory preset names an unknown parameter, leaves one out or names one twice");
} // namespace zoro
