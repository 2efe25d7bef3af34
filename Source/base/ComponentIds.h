#pragma once

#include "base/KnobTable.h"

#include <array>
#include <cstddef>
#include <utility>

// The component IDs the editor assigns and the look and feel draws by. No other control carries
// an ID.
namespace zoro::ComponentIds
{
namespace detail
{
template<std::size_t... index>
constexpr std::array<const char*, sizeof...(index)> knobColumn(const char* KnobSpec::*column,
                                                               std::index_sequence<index...>)
{
    return {{(kKnobTable[index].*column)...}};
}

constexpr auto knobColumn(const char* KnobSpec::*column)
{
    return knobColumn(column, std::make_index_sequence<kKnobTable.size()>());
}
} // namespace detail

// The six knobs, in knob index order.
inline constexpr std::array kKnobs = detail::knobColumn(&KnobSpec::componentId);

inline constexpr const char* kInputKnob = kKnobs[0];
inline constexpr const char* kCompressKnob = kKnobs[1];
inline constexpr const char* kPunchKnob = kKnobs[2];
inline constexpr const char* kCrushKnob = kKnobs[3];
inline constexpr const char* kOutputKnob = kKnobs[4];
inline constexpr const char* kMixKnob = kKnobs[5];

inline constexpr const char* kPresetBox = "preset-box";
inline constexpr const char* kBypassLedButton = "bypass-led-button";
inline constexpr const char* kPowerKnobButton = "power-knob-button";
inline constexpr const char* kSettingsButton = "settings-button";

// Every learn button's ID starts with this prefix.
inline constexpr const char* kMidiLearnButtonPrefix = "midi-learn-button-";

// The six MIDI-learn buttons, in knob index order.
inline constexpr std::array kMidiLearnButtons = detail::knobColumn(&KnobSpec::learnButtonId);

// The settings panel's display choices share one look: every ID starts with this prefix.
inline constexpr const char* kSettingChoicePrefix = "setting-";
inline constexpr const char* kMetersSwitch = "setting-meters";
// One button per editor size, smallest first.
inline constexpr std::array kZoomButtons{"setting-zoom-100", "setting-zoom-125", "setting-zoom-150",
                                         "setting-zoom-200"};
} // namespace zoro::ComponentIds
