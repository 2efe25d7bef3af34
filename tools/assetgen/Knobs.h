#pragma once

#include <juce_graphics/juce_graphics.h>

// Filmstrips of the knobs, LEDs and the power switch: vertical strips of square frames, frame 0 at
// the minimum (or off) position. Pointer angles follow the panel's printed scale: angle 0 points
// right and angles grow clockwise, the scale running from 1.1 pi to 2.9 pi.
namespace Knobs
{
// A cream-faced knob with a knurled skirt and an engraved pointer. The panel never shows the first
// and last frames of these strips, so frames 1 to n - 2 span the scale exactly and the two end
// frames repeat its ends.
juce::Image makeMappedKnobStrip(int frameSide, int frameCount);

// A black knob with an aluminium skirt and no pointer of its own (the panel draws one over it);
// frame k is at position k / (n - 1).
juce::Image makeMoogishKnobStrip(int frameSide, int frameCount);

// A red LED in a chrome bezel: frame 0 dark, frame 1 lit.
juce::Image makeDualLedStrip(int frameSide);

// A small red indicator dot with a thin bezel: frame 0 dark, frame 1 lit.
juce::Image makeRedDotStrip(int frameSide);

// A black rotary power switch: frame 0 off (pointer up-left), frame 1 on (pointer up-right, lamp
// lit).
juce::Image makePowerSwitchStrip(int frameSide);
} // namespace Knobs
