// The one test that reads the real asset folder: the source tree's Assets/ (with the fonts the
// build copies into Assets/fonts), found through the source root like a development build.
#include "AssetTestSupport.h"
#include "assets/Assets.h"

#include <juce_gui_basics/juce_gui_basics.h>

using namespace zoro;

namespace
{
int verticalFrameCount(const juce::Image& strip)
{
    const auto w = strip.getWidth(), h = strip.getHeight();
    return (w >= 1 && h >= 2 * w && h % w == 0) ? h / w : 0;
}

bool framesDiffer(const juce::Image& strip, int first, int second)
{
    const auto side = strip.getWidth();
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (strip.getPixelAt(x, first * side + y) != strip.getPixelAt(x, second * side + y))
                return true;
    return false;
}

TEST(ShippedAssets, EveryImageIsFoundAndDecodes)
{
    const auto gold = loadBrushedGoldPanelTextureImage();
    const auto dark = loadDarkPanelTextureImage();
    const auto wood = loadSideWoodTextureImage();
    const auto mirroredWood = loadSideWoodTextureImageMirrored();
    for (const auto& texture : {gold, dark, wood, mirroredWood})
    {
        ASSERT_TRUE(texture.isValid());
        EXPECT_GE(texture.getWidth(), 24);
        EXPECT_GE(texture.getHeight(), 64);
    }
    // The cheeks are 24 pixels wide and 310 high: the wood must cover one without repeating.
    EXPECT_GE(wood.getHeight(), 310);
    EXPECT_EQ(mirroredWood.getBounds(), wood.getBounds());
    EXPECT_EQ(mirroredWood.getPixelAt(wood.getWidth() - 1, 5), wood.getPixelAt(0, 5));

    // Knob strips: smooth movement, frame 0 at the minimum and the last frame at the maximum.
    for (const auto& knob : {loadSmallMappedKnobImage(), loadBigMappedKnobImage()})
    {
        const auto frames = verticalFrameCount(knob);
        EXPECT_GE(frames, 101);
        EXPECT_LE(frames, 128);
        EXPECT_TRUE(framesDiffer(knob, 1, frames - 2));
    }
    EXPECT_GE(verticalFrameCount(loadMoogishKnobImage()), 2);

    // LEDs and the power switch: off in the first frame, on in the last.
    for (const auto& strip :
         {loadRedDotIndicatorKnobImage(), loadDualLedKnobImage(), loadPowerBypassKnobImage()})
    {
        const auto frames = verticalFrameCount(strip);
        ASSERT_GE(frames, 2);
        EXPECT_TRUE(framesDiffer(strip, 0, frames - 1));
    }
}

TEST(ShippedAssets, EveryDrawableIsFoundAndHasArtwork)
{
    for (auto* drawable : {loadCompLogoDrawable(), loadBrandMarkDrawable(), loadSettingsIconDrawable()})
    {
        ASSERT_NE(drawable, nullptr);
        EXPECT_FALSE(drawable->getDrawableBounds().isEmpty());
    }
    EXPECT_GT(loadCompLogoDrawable()->getDrawableBounds().getAspectRatio(), 1.5f);
}

TEST(ShippedAssets, BothFontsComeFromTheirFiles)
{
    const auto body = makeBodyMonoFont(10.0f, juce::Font::bold, 0.01f);
    const auto logo = makeVazazoruLogoFont(38.0f, 0.003f);

    EXPECT_EQ(body.getTypefaceName(), "League Mono");
    EXPECT_EQ(logo.getTypefaceName(), "Manrope");
    EXPECT_FLOAT_EQ(body.getHeight(), 10.0f);
    EXPECT_FLOAT_EQ(logo.getHeight(), 38.0f);
    EXPECT_FLOAT_EQ(logo.getExtraKerningFactor(), 0.003f);
    // Monospaced: every glyph advances the same.
    EXPECT_FLOAT_EQ(body.getStringWidthFloat("iiii"), body.getStringWidthFloat("MMMM"));
}

TEST(ShippedAssets, AreReadOnceAndSharedByEveryCall)
{
    EXPECT_EQ(loadBigMappedKnobImage().getPixelData(), loadBigMappedKnobImage().getPixelData());
    EXPECT_EQ(loadSideWoodTextureImageMirrored().getPixelData(),
              loadSideWoodTextureImageMirrored().getPixelData());
    EXPECT_EQ(loadCompLogoDrawable(), loadCompLogoDrawable());
    EXPECT_EQ(makeBodyMonoFont(12.0f, 0, 0.0f).getTypefacePtr(),
              makeBodyMonoFont(9.0f, 1, 0.02f).getTypefacePtr());
}
} // namespace
