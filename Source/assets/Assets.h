#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>
#include <memory>

namespace zoro
{
// The front panel's image, vector and font files, found at run time and read once per process.
// Every accessor is called on the message thread; a null image or drawable means that the asset is
// missing and the caller draws its fallback. Fonts without their file fall back to the default
// typeface.

// The first existing regular file among the candidates: each relative candidate under the resources
// folder beside the executable's folder, the source root recorded at build time, the working
// directory and the executable's own folder (in that order), then each absolute candidate as given.
// Empty when nothing is found; directories are skipped.
juce::File resolveAssetFile(std::initializer_list<juce::String> relativeCandidates,
                            std::initializer_list<juce::String> absoluteCandidates);

// A new image turned a quarter turn clockwise (the source's top-left pixel ends at the top-right);
// RGB sources become ARGB. Null for a null source.
juce::Image rotateImage90Clockwise(const juce::Image& source);

// Decodes a ".knob" file: a PNG whose 8-byte signature is replaced by "KM" and six unread bytes, or
// any ordinary image file. Null on any failure.
juce::Image loadKnobFileImage(const juce::File& file);

// Cached images; the handles share pixels that callers must not modify.
juce::Image loadBrushedGoldPanelTextureImage();
juce::Image loadDarkPanelTextureImage();
juce::Image loadSideWoodTextureImage();
juce::Image loadSideWoodTextureImageMirrored();
juce::Image loadSmallMappedKnobImage();
juce::Image loadBigMappedKnobImage();
juce::Image loadMoogishKnobImage();
juce::Image loadRedDotIndicatorKnobImage();
juce::Image loadDualLedKnobImage();
juce::Image loadPowerBypassKnobImage();

// Cached drawables, owned by the cache until the process ends.
juce::Drawable* loadCompLogoDrawable();
juce::Drawable* loadBrandMarkDrawable();
juce::Drawable* loadSettingsIconDrawable();

// The body font of every small interface text; styleFlags are juce::Font style flags. The weight
// of the shipped face comes from its file.
juce::Font makeBodyMonoFont(float height, int styleFlags, float extraKerning);
// The product-name font (bold).
juce::Font makeVazazoruLogoFont(float height, float extraKerning);
} // namespace zoro
