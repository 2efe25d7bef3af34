#pragma once

#include <array>

// The component IDs the editor assigns and the look and feel draws by. No other control carries
// an ID.
namespace zoro::ComponentIds
{
inline constexpr const char* kInputKnob = "knob-input";
inline constexpr const char* kCompressKnob = "knob-compress";
inline constexpr const char* kPunchKnob = "knob-punch";
inline constexpr const char* kCrushKnob = "knob-crush";
inline constexpr const char* kOutputKnob = "knob-output";
inline constexpr const char* kMixKnob = "knob-mix";

// The six knobs, in knob index order.
inline constexpr std::array kKnobs{kInputKnob, kCompressKnob, kPunchKnob, kCrushKnob, kOutputKnob, kMixKnob};

inline constexpr const char* kPresetBox = "preset-box";
inline constexpr const char* kBypassLedButton = "bypass-led-button";
inline constexpr const char* kPowerKnobButton = "power-knob-button";
inline constexpr const char* kSettingsButton = "settings-button";

// Every learn button's ID starts with this prefix.
inline constexpr const char* kMidiLearnButtonPrefix = "midi-learn-button-";

// The six MIDI-learn buttons, in knob index order.
inline constexpr std::array kMidiLearnButtons{"midi-learn-button-input",  "midi-learn-button-compress",
                                              "midi-learn-button-punch",  "midi-learn-button-crush",
                                              "midi-learn-button-output", "midi-learn-button-mix"};
} // namespace zoro::ComponentIds
