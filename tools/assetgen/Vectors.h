#pragma once

#include <juce_graphics/juce_graphics.h>

// The vector artwork, written as SVG text. White and currentColor mark the parts that the product
// recolours when it loads them.
namespace Vectors
{
// The product wordmark, its letters outlined from the display typeface.
juce::String makeProductLogoSvg(const juce::Typeface::Ptr& displayTypeface);

// The maker's mark: a monogram in a ring, drawn small in the corner of the control band.
juce::String makeBrandMarkSvg();

// A gear outline for the settings button, stroked in currentColor.
juce::String makeSettingsIconSvg();

// SVG path data ("M", "L", "Q", "C", "Z") for a path, coordinates with two decimals.
juce::String toSvgPathData(const juce::Path& path);
} // namespace Vectors
