/*
 * Answers requests for files, images, drawables and typefaces with empty values, and does real
 * work only for fonts. Both the logo font and AssetLoading::makeFont go through makeBodyMonoFont,
 * so a change there reaches every font made here. Callers have to test what they get: a default
 * File, an invalid Image or a null pointer.
 */
#include "Assets.h"

juce::File resolveAssetFile(std::initializer_list<juce::String>, std::initializer_list<juce::String>)
{
    return {};
}

juce::Image rotateImage90Clockwise(const juce::Image&)
{
    return {};
}
juce::Image loadKnobFileImage(const juce::File&)
{
    return {};
}
juce::Image loadBrushedGoldPanelTextureImage()
{
    return {};
}
juce::Image loadDarkPanelTextureImage()
{
    return {};
}
juce::Image loadSideWoodTextureImage()
{
    return {};
}
juce::Image loadSideWoodTextureImageMirrored()
{
    return {};
}
juce::Image loadSmallMappedKnobImage()
{
    return {};
}
juce::Image loadBigMappedKnobImage()
{
    return {};
}
juce::Image loadMoogishKnobImage()
{
    return {};
}
juce::Image loadRedDotIndicatorKnobImage()
{
    return {};
}
juce::Image loadDualLedKnobImage()
{
    return {};
}
juce::Image loadPowerBypassKnobImage()
{
    return {};
}
// The raw pointer is null, so a caller must test it before drawing; the same holds for the two
// drawables below.
juce::Drawable* loadCompLogoDrawable()
{
    return nullptr;
}
juce::Drawable* loadBrandMarkDrawable()
{
    return nullptr;
}
juce::Drawable* loadSettingsIconDrawable()
{
    return nullptr;
}
// JUCE takes the kerning as a proportion of the font height: 0.1 at height 20 widens each gap by
// 2.
juce::Font makeBodyMonoFont(float height, int styleFlags, float extraKerning)
{
    juce::Font font(height, styleFlags);
    font.setExtraKerningFactor(extraKerning);
    return font;
}
juce::Font makeVazazoruLogoFont(float height, float extraKerning)
{
    // Bold is fixed here, so callers choose only size and spacing.
    return makeBodyMonoFont(height, juce::Font::bold, extraKerning);
}

namespace AssetLoading
{
juce::Array<juce::File> searchBases()
{
    return {};
}
juce::File resolveAssetFileIn(const juce::Array<juce::File>&, std::initializer_list<juce::String>,
                              std::initializer_list<juce::String>)
{
    return {};
}
juce::Image mirrorImageHorizontally(const juce::Image&)
{
    return {};
}
juce::Image rescaleTexture(const juce::Image&, float)
{
    return {};
}
juce::Image loadImageFile(const juce::File&)
{
    return {};
}
void recolourSvgTree(juce::XmlElement&, SvgRecolouring) {}
std::unique_ptr<juce::Drawable> loadRecolouredDrawable(const juce::File&, SvgRecolouring)
{
    return {};
}
juce::Typeface::Ptr loadTypefaceFile(const juce::File&)
{
    return {};
}
// The typeface does not affect the result: two calls that differ only in it give equal fonts.
juce::Font makeFont(const juce::Typeface::Ptr&, float height, int styleFlags, float extraKerning)
{
    return makeBodyMonoFont(height, styleFlags, extraKerning);
}
} // namespace AssetLoading
