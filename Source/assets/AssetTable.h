#pragma once

#include <array>
#include <cstddef>
#include <optional>

// The one table of the front panel's files: for each asset the files searched for it, how it is
// decoded and transformed, and where its cached result comes from. The loaders (AssetLoading.h) and
// the cached accessors (Assets.h) are driven by it.
namespace zoro::AssetLoading
{
enum class ImageAsset
{
    brushedGoldPanel,
    darkPanel,
    sideWood,
    sideWoodMirrored,
    smallMappedKnob,
    bigMappedKnob,
    moogishKnob,
    redDotIndicator,
    dualLed,
    powerBypass
};

enum class VectorAsset
{
    productLogo,
    brandMark,
    settingsIcon
};

enum class FontAsset
{
    bodyMono,   // medium-weight monospaced OpenType face
    logoDisplay // semi-bold TrueType display face
};

// Paths relative to the search bases, tried in this order; unused places stay null.
using Candidates = std::array<const char*, 4>;

enum class Decoding
{
    imageFile, // a PNG file
    knobFile   // a ".knob" file (or a plain image under that name)
};

enum class ImageTransform
{
    none,
    rotate,           // a quarter turn clockwise
    rescale,          // each side times the row's scale, never below 64 pixels
    rotateAndRescale, // both, in that order
    mirror            // left to right
};

struct ImageRow
{
    ImageAsset asset;
    Candidates files;
    Decoding decoding;
    ImageTransform transform;
    float scale; // for the rescaling transforms
    // An asset made from another's image rather than from a file of its own: it is cached apart,
    // made once from that asset's cached image.
    std::optional<ImageAsset> madeFrom;
};

// The brushed gold is tiled at 1.28 times its drawn size and the dark glass at 0.72.
inline constexpr std::array<ImageRow, 10> kImageTable{{
    {ImageAsset::brushedGoldPanel,
     {"Assets/panel_brushed_gold.png", "../assets/panel_brushed_gold.png",
      "../zororeva vevu/Assets/panel_brushed_gold.png"},
     Decoding::imageFile,
     ImageTransform::rotateAndRescale,
     1.28f},
    {ImageAsset::darkPanel,
     {"Assets/panel_dark_texture.png", "../assets/panel_dark_texture.png",
      "../zororeva vevu/Assets/panel_dark_texture.png"},
     Decoding::imageFile,
     ImageTransform::rescale,
     0.72f},
    {ImageAsset::sideWood, {"Assets/side_wood.png"}, Decoding::imageFile, ImageTransform::rotate},
    {ImageAsset::sideWoodMirrored,
     {},
     Decoding::imageFile,
     ImageTransform::mirror,
     0.0f,
     ImageAsset::sideWood},
    {ImageAsset::smallMappedKnob,
     {"Assets/hise_knob_small.png", "../assets/hise_knob_small.png",
      "../zororeva vevu/Assets/hise_knob_small.png"},
     Decoding::imageFile,
     ImageTransform::none},
    {ImageAsset::bigMappedKnob,
     {"Assets/hise_knob_big.png", "../zuvor-aredizoz-adev/Assets/hise_knob_big.png",
      "../assets/hise_knob_big.png", "../zororeva vevu/Assets/hise_knob_big.png"},
     Decoding::imageFile,
     ImageTransform::none},
    {ImageAsset::moogishKnob, {"Assets/moogish_knob.knob"}, Decoding::knobFile, ImageTransform::none},
    {ImageAsset::redDotIndicator,
     {"Assets/Red_Dot_Indicator.knob", "../assets/Red_Dot_Indicator.knob",
      "../zuvor-aredizoz-adev/Assets/Red_Dot_Indicator.knob",
      "../zororeva vevu/Assets/Red_Dot_Indicator.knob"},
     Decoding::knobFile,
     ImageTransform::none},
    {ImageAsset::dualLed,
     {"Assets/Dual_LED.knob", "../assets/Dual_LED.knob", "../zuvor-aredizoz-adev/Assets/Dual_LED.knob",
      "../zororeva vevu/Assets/Dual_LED.knob"},
     Decoding::knobFile,
     ImageTransform::none},
    {ImageAsset::powerBypass,
     {"Assets/power_bypass.knob", "../assets/power_bypass.knob", "../zororeva vevu/Assets/power_bypass.knob"},
     Decoding::knobFile,
     ImageTransform::none},
}};

// Which "fill" and "stroke" values of an SVG element a vector asset's recolouring replaces.
enum class Recolouring
{
    white,                   // white in any of its spellings, trimmed and in any case
    whiteAndCurrentColour,   // the same, and currentColor in any case
    currentColourAndStrokes, // exactly "currentColor", and every stroke but exactly "none"
};

struct VectorRow
{
    VectorAsset asset;
    Candidates files;
    Recolouring recolouring;
    const char* colour; // what the replaced values become
};

// The logo and the settings icon take the panel's label tone, the maker's mark a dark bronze for the
// gold band.
inline constexpr std::array<VectorRow, 3> kVectorTable{{
    {VectorAsset::productLogo,
     {"Assets/zororeva_vevu.svg", "../assets/zororeva_vevu.svg", "../zororeva vevu/Assets/zororeva_vevu.svg"},
     Recolouring::white,
     "#d8c39a"},
    {VectorAsset::brandMark,
     {"Assets/brand_mark.svg", "../assets/brand_mark.svg", "../zororeva vevu/Assets/brand_mark.svg"},
     Recolouring::whiteAndCurrentColour,
     "#6f644f"},
    {VectorAsset::settingsIcon, {"Assets/settings.svg"}, Recolouring::currentColourAndStrokes, "#d8c39a"},
}};

struct FontRow
{
    FontAsset asset;
    Candidates files;
};

inline constexpr std::array<FontRow, 2> kFontTable{{
    {FontAsset::bodyMono, {"Assets/fonts/BodyMono.otf"}},
    {FontAsset::logoDisplay, {"Assets/fonts/LogoDisplay.ttf"}},
}};

// Each table holds its assets in the order of their enumeration, so an asset's row is found by
// index; an asset has a file to search for exactly when it is not made from another.
template<typename Table>
constexpr bool isInAssetOrder(const Table& table)
{
    for (std::size_t i = 0; i < table.size(); ++i)
        if (static_cast<std::size_t>(table[i].asset) != i)
            return false;
    return true;
}

constexpr bool eachImageHasOneSource()
{
    for (const auto& row : kImageTable)
        if ((row.files[0] == nullptr) != row.madeFrom.has_value())
            return false;
    return true;
}

static_assert(isInAssetOrder(kImageTable) && isInAssetOrder(kVectorTable) && isInAssetOrder(kFontTable),
              "asset tables in enumeration order");
static_assert(eachImageHasOneSource(), "an image comes either from its files or from another image");

constexpr const ImageRow& rowOf(ImageAsset asset)
{
    return kImageTable[static_cast<std::size_t>(asset)];
}
constexpr const VectorRow& rowOf(VectorAsset asset)
{
    return kVectorTable[static_cast<std::size_t>(asset)];
}
constexpr const FontRow& rowOf(FontAsset asset)
{
    return kFontTable[static_cast<std::size_t>(asset)];
}
} // namespace zoro::AssetLoading
