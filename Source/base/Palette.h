#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zoro
{
// The ten named colours (ARGB) that the editor and the look and feel share. Every other colour is
// a literal at its place of use.
inline const juce::Colour kBackground{0xFFFFFFFFu};
inline const juce::Colour kPanelOutline{0xFF3A3F46u};
inline const juce::Colour kPanelInner{0xFF050608u};
inline const juce::Colour kTextMain{0xFFEFE8DAu};
inline const juce::Colour kTextSubtle{0xFFC2B7A2u};
inline const juce::Colour kLabelTone{0xFFD8C39Au};
inline const juce::Colour kAccentOrange{0xFFD07F3Cu};
inline const juce::Colour kWoodDark{0xFF5F3417u};
inline const juce::Colour kWoodLight{0xFFB56932u};
inline const juce::Colour kKnobLabelDark{0xFF191B1Fu};
} // namespace zoro
