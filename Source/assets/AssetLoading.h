#pragma once

#include "assets/AssetTable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The steps the cached accessors of Assets.h are built from. Each works on explicit folders and
// files and caches nothing, so tests and tools can use them without the process-wide cache.
namespace zoro::AssetLoading
{
// The row's relative candidates, in search order.
juce::StringArray relativeCandidates(const Candidates& files);

// The folders a relative candidate is tried under, in search order: the "Resources" folder beside
// the executable's folder (Contents/Resources of a VST3 bundle), the source root recorded at build
// time, the working directory, and the executable's own folder (the LV2 bundle).
juce::Array<juce::File> searchBases();

// The first existing regular file: each relative candidate under every base in turn, then each
// absolute candidate. Empty when none exists.
juce::File resolveAssetFileIn(const juce::Array<juce::File>& bases, const juce::StringArray& relative,
                              const juce::StringArray& absolute);

// Finds, decodes and transforms one asset as its row says; null (or a null typeface) when it is not
// available. An image made from another is made from that one's uncached result.
juce::Image loadImageAsset(ImageAsset asset, const juce::Array<juce::File>& bases);
std::unique_ptr<juce::Drawable> loadVectorAsset(VectorAsset asset, const juce::Array<juce::File>& bases);
juce::Typeface::Ptr loadFontAsset(FontAsset asset, const juce::Array<juce::File>& bases);

// Applies the row's transform to a decoded image (or, for an image made from another, to that one's
// image). Null stays null.
juce::Image transformImage(const ImageRow& row, const juce::Image& source);

// A new image mirrored left to right; RGB sources become ARGB. Null for a null source.
juce::Image mirrorImageHorizontally(const juce::Image& source);

// Scales each side by factor (single precision, truncated toward zero), never below 64 pixels.
// Null stays null.
juce::Image rescaleTexture(const juce::Image& source, float factor);

// Decodes an image file in any known format; null for a missing file or a failed decode.
juce::Image loadImageFile(const juce::File& file);

// Applies the asset's recolouring to the "fill" and "stroke" attributes of every element, each
// element before its children.
void recolourSvgTree(juce::XmlElement& root, VectorAsset rule);

// Parses, recolours and builds an SVG document held in memory; null for text that is not UTF-8, that
// JUCE's XML parser could not read safely (see measureXmlNesting), or that is malformed.
std::unique_ptr<juce::Drawable> buildRecolouredDrawable(const void* svgData, std::size_t size,
                                                        VectorAsset rule);

// The same for an SVG file; null for a missing, empty or unusable file.
std::unique_ptr<juce::Drawable> loadRecolouredDrawable(const juce::File& file, VectorAsset rule);

// A typeface from a font file; null for a missing or empty file.
juce::Typeface::Ptr loadTypefaceFile(const juce::File& file);

// A font on the typeface at the height and extra kerning. The weight and slant of a typeface come
// from its file, so only the underline flag applies to it; without a typeface the default
// typeface is used with all style flags.
juce::Font makeFont(const juce::Typeface::Ptr& typeface, float height, int styleFlags, float extraKerning);
} // namespace zoro::AssetLoading
