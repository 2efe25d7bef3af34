#pragma once

#include <juce_graphics/juce_graphics.h>

// The panel and cheek textures. Each tiles without seams in both directions and is stored in the
// orientation the product loads it in (the gold and the wood are turned a quarter turn clockwise
// when loaded).
namespace Textures
{
// Brushed gold with vertical brush strokes (horizontal on the panel).
juce::Image makeBrushedGold();

// Dark, finely grained glass for the display window.
juce::Image makeDarkGlass();

// Rosewood with the grain running along the width (down the cheeks).
juce::Image makeSideWood();
} // namespace Textures
