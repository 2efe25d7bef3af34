/*
 * Hands the front panel its images, drawables and fonts, loading each at first use and returning
 * the same result afterwards. Each accessor names its asset as a template argument, and every
 * instantiation has its own static, so assets load independently of one another. A failed load is
 * kept too: a file that appears later is not picked up by further calls.
 */
#include "assets/Assets.h"
#include "assets/AssetLoading.h"

namespace zoro
{
namespace
{
using AssetLoading::FontAsset;
using AssetLoading::ImageAsset;
using AssetLoading::VectorAsset;

// Each asset's result is made on the first call and kept in a function-local static until the
// process ends, so its file is read at most once and a repaint never touches the disk. An image made
// from another (the mirrored wood) is made from that one's cached image.
template<ImageAsset asset>
juce::Image cachedImage()
{
    constexpr auto& row = AssetLoading::rowOf(asset);
    // The branch is chosen at compile time because *row.madeFrom serves as a template argument
    // below, which a row without a source could not supply.
    if constexpr (row.madeFrom.has_value())
    {
        // Asking for the mirrored wood first also fills the sideWood cache; loadImageAsset would
        // instead decode the wood file again. A null source gives a null mirror.
        static const juce::Image image = AssetLoading::transformImage(row, cachedImage<*row.madeFrom>());
        return image;
    }
    else
    {
        static const juce::Image image = AssetLoading::loadImageAsset(asset, AssetLoading::searchBases());
        return image;
    }
}

template<VectorAsset asset>
juce::Drawable* cachedDrawable()
{
    // The static keeps ownership and callers get a bare pointer to one shared object, so they must
    // not delete it, and a change made through it shows everywhere.
    static const std::unique_ptr<juce::Drawable> drawable =
        AssetLoading::loadVectorAsset(asset, AssetLoading::searchBases());
    return drawable.get();
}

template<FontAsset asset>
const juce::Typeface::Ptr& cachedTypeface()
{
    static const juce::Typeface::Ptr typeface =
        AssetLoading::loadFontAsset(asset, AssetLoading::searchBases());
    return typeface;
}
} // namespace

juce::Image loadBrushedGoldPanelTextureImage()
{
    return cachedImage<ImageAsset::brushedGoldPanel>();
}
juce::Image loadDarkPanelTextureImage()
{
    return cachedImage<ImageAsset::darkPanel>();
}
juce::Image loadSideWoodTextureImage()
{
    return cachedImage<ImageAsset::sideWood>();
}
juce::Image loadSideWoodTextureImageMirrored()
{
    return cachedImage<ImageAsset::sideWoodMirrored>();
}
juce::Image loadSmallMappedKnobImage()
{
    return cachedImage<ImageAsset::smallMappedKnob>();
}
juce::Image loadBigMappedKnobImage()
{
    return cachedImage<ImageAsset::bigMappedKnob>();
}
juce::Image loadMoogishKnobImage()
{
    return cachedImage<ImageAsset::moogishKnob>();
}
juce::Image loadRedDotIndicatorKnobImage()
{
    return cachedImage<ImageAsset::redDotIndicator>();
}
juce::Image loadDualLedKnobImage()
{
    return cachedImage<ImageAsset::dualLed>();
}
juce::Image loadPowerBypassKnobImage()
{
    return cachedImage<ImageAsset::powerBypass>();
}

juce::Drawable* loadCompLogoDrawable()
{
    return cachedDrawable<VectorAsset::productLogo>();
}
juce::Drawable* loadBrandMarkDrawable()
{
    return cachedDrawable<VectorAsset::brandMark>();
}
juce::Drawable* loadSettingsIconDrawable()
{
    return cachedDrawable<VectorAsset::settingsIcon>();
}

juce::Font makeBodyMonoFont(float height, int styleFlags, float extraKerning)
{
    return AssetLoading::makeFont(cachedTypeface<FontAsset::bodyMono>(), height, styleFlags, extraKerning);
}

juce::Font makeVazazoruLogoFont(float height, float extraKerning)
{
    // The bold flag takes effect only when the typeface is missing, since makeFont applies just
    // the underline flag to a loaded one.
    return AssetLoading::makeFont(cachedTypeface<FontAsset::logoDisplay>(), height, juce::Font::bold,
                                  extraKerning);
}
} // namespace zoro
