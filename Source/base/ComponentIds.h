#pragma once

#include "Parameters.h"

#include <array>

// The component IDs the editor assigns and the look and feel draws by. No other control carries
// an ID.
namespace ComponentIds
{
// The six knobs, in knob index order (input, compress, punch, crush, output, mix).
inline constexpr std::array<const char*, kNumKnobs> kKnobs{
    {"knob-input", "knob-compress", "knob-punch", "knob-crush", "knob-output", "knob-mix"}};

inline constexpr const char* kPresetBox = "preset-box";
inline constexpr const char* kBypassLedButton = "bypass-led-button";
inline constexpr const char* kPowerKnobButton = "power-knob-button";
inline constexpr const char* kSettingsButton = "settings-button";

// Every learn button's ID starts with this prefix.
inline constexpr const char* kMidiLearnButtonPrefix = "midi-learn-button-";

// The six MIDI-learn buttons, in knob index order.
inline constexpr std::array<const char*, kNumKnobs> kMidiLearnButtons{
    {"midi-learn-button-input", "midi-learn-button-compress", "midi-learn-button-punch",
     "midi-learn-button-crush", "midi-learn-button-output", "midi-learn-button-mix"}};
} // namespace ComponentIds
