#include "assets/Assets.h"
#include "assets/AssetLoading.h"

namespace zoro
{
// Each accessor reads its file on its first call and keeps the result until the process ends, so a
// repaint never touches the disk.

using AssetLoading::FontAsset;
using AssetLoading::ImageAsset;
using AssetLoading::VectorAsset;

juce::Image loadBrushedGoldPanelTextureImage()
{
    static const juce::Image goldTexture =
        AssetLoading::loadImageAsset(ImageAsset::brushedGoldPanel, AssetLoading::searchBases());
    return goldTexture;
}

juce::Image loadDarkPanelTextureImage()
{
    static const juce::Image darkTexture =
        AssetLoading::loadImageAsset(ImageAsset::darkPanel, AssetLoading::searchBases());
    return darkTexture;
}

juce::Image loadSideWoodTextureImage()
{
    static const juce::Image woodTexture =
        AssetLoading::loadImageAsset(ImageAsset::sideWood, AssetLoading::searchBases());
    return woodTexture;
}

juce::Image loadSideWoodTextureImageMirrored()
{
    static const juce::Image mirrored = AssetLoading::mirrorImageHorizontally(loadSideWoodTextureImage());
    return mirrored;
}

juce::Image loadSmallMappedKnobImage()
{
    static const juce::Image knobImage =
        AssetLoading::loadImageAsset(ImageAsset::smallMappedKnob, AssetLoading::searchBases());
    return knobImage;
}

juce::Image loadBigMappedKnobImage()
{
    static const juce::Image knobImage =
        AssetLoading::loadImageAsset(ImageAsset::bigMappedKnob, AssetLoading::searchBases());
    return knobImage;
}

juce::Image loadMoogishKnobImage()
{
    static const juce::Image knobImage =
        AssetLoading::loadImageAsset(ImageAsset::moogishKnob, AssetLoading::searchBases());
    return knobImage;
}

juce::Image loadRedDotIndicatorKnobImage()
{
    static const juce::Image ledImage =
        AssetLoading::loadImageAsset(ImageAsset::redDotIndicator, AssetLoading::searchBases());
    return ledImage;
}

juce::Image loadDualLedKnobImage()
{
    static const juce::Image ledImage =
        AssetLoading::loadImageAsset(ImageAsset::dualLed, AssetLoading::searchBases());
    return ledImage;
}

juce::Image loadPowerBypassKnobImage()
{
    static const juce::Image knobImage =
        AssetLoading::loadImageAsset(ImageAsset::powerBypass, AssetLoading::searchBases());
    return knobImage;
}

juce::Drawable* loadCompLogoDrawable()
{
    static const std::unique_ptr<juce::Drawable> drawable =
        AssetLoading::loadVectorAsset(VectorAsset::productLogo, AssetLoading::searchBases());
    return drawable.get();
}

juce::Drawable* loadBrandMarkDrawable()
{
    static const std::unique_ptr<juce::Drawable> drawable =
        AssetLoading::loadVectorAsset(VectorAsset::brandMark, AssetLoading::searchBases());
    return drawable.get();
}

juce::Drawable* loadSettingsIconDrawable()
{
    static const std::unique_ptr<juce::Drawable> drawable =
        AssetLoading::loadVectorAsset(VectorAsset::settingsIcon, AssetLoading::searchBases());
    return drawable.get();
}

juce::Font makeBodyMonoFont(float height, int styleFlags, float extraKerning)
{
    static const juce::Typeface::Ptr monoTypeface =
        AssetLoading::loadFontAsset(FontAsset::bodyMono, AssetLoading::searchBases());
    return AssetLoading::makeFont(monoTypeface, height, styleFlags, extraKerning);
}

juce::Font makeVazazoruLogoFont(float height, float extraKerning)
{
    static const juce::Typeface::Ptr logoTypeface =
        AssetLoading::loadFontAsset(FontAsset::logoDisplay, AssetLoading::searchBases());
    return AssetLoading::makeFont(logoTypeface, height, juce::Font::bold, extraKerning);
}
} // namespace zoro
