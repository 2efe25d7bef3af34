#include "EditorTestSupport.h"
#include "assets/Assets.h"
#include "base/ComponentIds.h"
#include "update/UpdateCheck.h"

using namespace zoro;

namespace
{
using EditorTesting::DirectRenderer;
using EditorTesting::EditorFixture;

class EditorPainting : public EditorFixture
{
protected:
    static bool assetsFound() { return loadBrushedGoldPanelTextureImage().isValid(); }
};

int luminance(juce::Colour c)
{
    return (c.getRed() * 3 + c.getGreen() * 6 + c.getBlue()) / 10;
}

bool looksLikeWood(juce::Colour c)
{
    return c.getRed() > c.getGreen() && c.getGreen() > c.getBlue() && c.getRed() > 0x30 &&
           luminance(c) < 0xb0;
}

bool looksLikeGold(juce::Colour c)
{
    return c.getRed() > 0x90 && c.getRed() >= c.getGreen() && c.getGreen() > c.getBlue();
}

// The assets are either all there (a normal run) or all hidden (the run under a private mount);
// anything in between means the search or the build's asset folder is broken.
TEST_F(EditorPainting, AssetsAreAllThereOrAllMissing)
{
    const std::array<bool, 6> found{loadBrushedGoldPanelTextureImage().isValid(),
                                    loadDarkPanelTextureImage().isValid(),
                                    loadSideWoodTextureImage().isValid(),
                                    loadSideWoodTextureImageMirrored().isValid(),
                                    loadCompLogoDrawable() != nullptr,
                                    loadBrandMarkDrawable() != nullptr};

    for (const auto isFound : found)
        EXPECT_EQ(isFound, assetsFound());

    // Each ctest run says which case it set up.
    const auto expected = juce::SystemStats::getEnvironmentVariable("ZORO_TEST_EXPECT_ASSETS", {});
    if (expected.isNotEmpty())
    {
        EXPECT_EQ(assetsFound(), expected == "1");
    }
}

TEST_F(EditorPainting, FrontPanelLayersCoverTheWhiteGround)
{
    const auto image = snapshot();

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ASSERT_NE(image.getPixelAt(x, y).getARGB(), 0xffffffffu) << "white ground at " << x << ", " << y;

    for (const auto x : {2, 12, 21, 868, 878, 887})
        for (const auto y : {5, 150, 300})
            EXPECT_TRUE(looksLikeWood(image.getPixelAt(x, y))) << "cheek at " << x << ", " << y;

    if (!assetsFound())
    {
        // The plain wood gradient runs from light at the top to dark at the bottom.
        EXPECT_GT(luminance(image.getPixelAt(12, 2)), luminance(image.getPixelAt(12, 300)));
    }

    // The display window is dark, left of the logo and above the preset box.
    for (const auto& point :
         {juce::Point<int>(60, 30), juce::Point<int>(200, 150), juce::Point<int>(820, 160)})
        EXPECT_LT(luminance(image.getPixelAt(point.x, point.y)), 0x40) << point.toString();

    // The logo (or the product name in its place) shows in the label tone around the middle.
    auto brightest = 0;
    for (int y = 20; y < 120; ++y)
        for (int x = 335; x < 535; ++x)
            brightest = std::max(brightest, luminance(image.getPixelAt(x, y)));
    EXPECT_GT(brightest, 0x90);

    // Gold face around the window, gold band below it, a darker groove at x = 616.
    EXPECT_TRUE(looksLikeGold(image.getPixelAt(30, 100)));
    EXPECT_TRUE(looksLikeGold(image.getPixelAt(100, 190)));
    EXPECT_TRUE(looksLikeGold(image.getPixelAt(610, 290)));
    EXPECT_LT(luminance(image.getPixelAt(616, 290)), luminance(image.getPixelAt(610, 290)));
}

TEST_F(EditorPainting, SettingsPanelIsDarkWithoutWindowBandOrMark)
{
    click(child(ComponentIds::kSettingsButton));
    const auto image = snapshot();

    EXPECT_EQ(image.getPixelAt(600, 250), juce::Colour(0xff1a1d22));
    EXPECT_EQ(image.getPixelAt(845, 292), juce::Colour(0xff1a1d22)) << "no maker's mark";
    EXPECT_TRUE(looksLikeWood(image.getPixelAt(12, 150)));

    // The heading in the label tone at the top left.
    auto brightest = 0;
    for (int y = 16; y < 44; ++y)
        for (int x = 44; x < 160; ++x)
            brightest = std::max(brightest, luminance(image.getPixelAt(x, y)));
    EXPECT_GT(brightest, 0x90);
}

TEST_F(EditorPainting, BannerShowsInBothModesOnlyOnceAnUpdateIsKnown)
{
    const auto isBanner = [](juce::Colour c) { return c.getRed() > 0xa0 && c.getBlue() < 0x60; };

    EXPECT_FALSE(isBanner(snapshot().getPixelAt(702, 22)));
    editor->applyUpdateCheckResult({true, "0.2.0"});
    EXPECT_TRUE(isBanner(snapshot().getPixelAt(702, 22)));
    EXPECT_FALSE(isBanner(snapshot().getPixelAt(695, 22)));

    click(child(ComponentIds::kSettingsButton));
    EXPECT_TRUE(isBanner(snapshot().getPixelAt(702, 22)));
}

TEST_F(EditorPainting, CachedLayersAreIdenticalToDrawnOnes)
{
    struct Case
    {
        bool settingsOpen;
        int pixelScale; // 2 for a high-density display
    };

    for (const auto& c : {Case{false, 1}, Case{false, 2}, Case{true, 1}, Case{true, 2}})
    {
        if (c.settingsOpen != (child(ComponentIds::kMidiLearnButtons[0]).isVisible()))
            click(child(ComponentIds::kSettingsButton));

        editor->applyUpdateCheckResult({c.settingsOpen, "0.2.0"});

        const auto paintWith = [&](juce::LowLevelGraphicsSoftwareRenderer& renderer, int frames)
        {
            juce::Graphics g(renderer);
            g.addTransform(juce::AffineTransform::scale(static_cast<float>(c.pixelScale)));
            for (int frame = 0; frame < frames; ++frame)
                editor->paint(g);
        };

        const auto width = 890 * c.pixelScale;
        const auto height = 310 * c.pixelScale;
        juce::Image cached(juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        juce::Image drawn(juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        {
            juce::LowLevelGraphicsSoftwareRenderer renderer(cached);
            paintWith(renderer, 2); // the second frame comes from the cache
        }
        {
            DirectRenderer renderer(drawn);
            paintWith(renderer, 1);
        }

        auto differing = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                differing += cached.getPixelAt(x, y) != drawn.getPixelAt(x, y) ? 1 : 0;

        EXPECT_EQ(differing, 0) << (c.settingsOpen ? "settings panel" : "front panel") << " at "
                                << c.pixelScale << "x";
    }
}
} // namespace
