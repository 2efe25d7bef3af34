#pragma once

#include "plugin/Parameters.h"

#include <array>

namespace zoro
{
// A factory preset sets every parameter but "bypass", in the order of kParameters, each in the
// parameter's own units (dB for the gains, 0 to 100 for the percentages, 1 = on for "autoMakeup").
struct FactoryPreset
{
    const char* name;
    std::array<float, kNumPresetParameters> values;
};

inline constexpr int kNumFactoryPresets = 14;

// The factory presets in program order: the host programs (which the render tool uses) and the
// editor's preset box both read this table.
inline constexpr std::array<FactoryPreset, kNumFactoryPresets> kFactoryPresets{{
    // name, then inputGain, compress, punch, crush, outputGain, mix, autoMakeup, autoTrim
    {"Drum Punch", {0.0f, 62.0f, 82.0f, 22.0f, -1.0f, 100.0f, 1.0f, -0.3f}},
    {"Parallel Smash", {0.0f, 84.0f, 24.0f, 78.0f, -2.2f, 52.0f, 1.0f, -0.5f}},
    {"Vocal Leveler", {0.0f, 44.0f, 56.0f, 11.0f, -0.8f, 100.0f, 1.0f, 0.0f}},
    {"Vocal Presence", {0.0f, 58.0f, 68.0f, 24.0f, -1.1f, 86.0f, 1.0f, -0.2f}},
    {"Bass Control", {0.0f, 54.0f, 40.0f, 18.0f, -0.6f, 100.0f, 1.0f, 0.0f}},
    {"Instrument Glue", {0.0f, 36.0f, 61.0f, 9.0f, -0.4f, 100.0f, 1.0f, 0.0f}},
    {"Mix Bus Glue", {0.0f, 33.0f, 72.0f, 6.0f, -0.5f, 100.0f, 1.0f, 0.0f}},
    {"Drums - Snap Control", {0.0f, 48.0f, 76.0f, 16.0f, -0.7f, 100.0f, 1.0f, -0.2f}},
    {"Drums - Room Crush", {0.0f, 78.0f, 32.0f, 70.0f, -2.4f, 58.0f, 1.0f, -0.6f}},
    {"Vocals - Pop Clamp", {0.0f, 52.0f, 63.0f, 18.0f, -0.9f, 92.0f, 1.0f, -0.1f}},
    {"Vocals - Parallel Lift", {0.0f, 66.0f, 30.0f, 44.0f, -1.4f, 63.0f, 1.0f, -0.3f}},
    {"Bass - Tight Sustain", {0.0f, 60.0f, 34.0f, 26.0f, -0.8f, 95.0f, 1.0f, -0.1f}},
    {"Guitar - Rhythm Glue", {0.0f, 41.0f, 57.0f, 12.0f, -0.5f, 100.0f, 1.0f, 0.0f}},
    {"Master - Loud Glue", {0.0f, 29.0f, 66.0f, 5.0f, -0.4f, 78.0f, 1.0f, 0.0f}},
}};
} // namespace zoro
