#pragma once

#include <juce_graphics/juce_graphics.h>

// A picture of the artwork as the product finds and draws it: the editor's front panel at its real
// size above enlarged knob, LED and switch frames. For judging the artwork by eye after
// regenerating it into the source tree's Assets folder.
juce::Image makeContactSheet();
