/*
 * Checks the layout arithmetic alone: the functions take a width and height and return rectangles,
 * so no editor or window is needed. One group of tests pins every area at 890 by 310, and the
 * other looks at the sizes where a formula changes its behaviour, mostly on both sides of the
 * limit.
 */
#include "editor/EditorLayout.h"

#include <gtest/gtest.h>

using namespace zoro;

namespace
{
using Rect = juce::Rectangle<int>;

// Knob index order: input, compress, punch, crush, output, mix.
enum Knob : size_t
{
    // The names are unscoped and count from 0, so they index the layout's arrays without a cast.
    input,
    compress,
    punch,
    crush,
    output,
    mix
};

TEST(EditorLayout, FrontPanelAtTheFixedSizeMatchesTheDrawing)
{
    const auto layout = EditorLayout::frontPanelLayout(890, 310);

    EXPECT_EQ(EditorLayout::settingsButtonBounds(890), Rect(869, 10, 18, 18));
    EXPECT_EQ(layout.presetBox, Rect(341, 124, 208, 30));
    EXPECT_EQ(layout.bypassLed, Rect(50, 225, 30, 30));
    EXPECT_EQ(layout.powerKnob, Rect(78, 214, 51, 51));

    // The row runs compress, punch, crush, mix, which is not index order. Its knobs are 114 pixels
    // apart, 112 wide with a gap of 2, while the areas of input and output overlap by 13.
    EXPECT_EQ(layout.knobs[compress], Rect(147, 195, 112, 112));
    EXPECT_EQ(layout.knobs[punch], Rect(261, 195, 112, 112));
    EXPECT_EQ(layout.knobs[crush], Rect(375, 195, 112, 112));
    EXPECT_EQ(layout.knobs[mix], Rect(489, 195, 112, 112));
    EXPECT_EQ(layout.knobs[input], Rect(631, 201, 100, 100));
    EXPECT_EQ(layout.knobs[output], Rect(718, 201, 100, 100));

    for (size_t i = 0; i < layout.knobs.size(); ++i)
        EXPECT_EQ(layout.captions[i], Rect(layout.knobs[i].getX(), 195, layout.knobs[i].getWidth(), 16)) << i;
}

TEST(EditorLayout, PanelGeometryAtTheFixedSize)
{
    const auto geometry = EditorLayout::panelGeometry(890, 310);

    // The height splits without a remainder: 310 less 10 at top and bottom is 290, which is the
    // screen's 164, a gap of 6 and the band's 120. Across, two cheeks of 24 leave 842 for the
    // panel, and 14 more on each side leave 814.
    EXPECT_EQ(geometry.innerHeight, 290);
    EXPECT_EQ(geometry.panel(), Rect(24, 0, 842, 310));
    EXPECT_EQ(geometry.screen(), Rect(38, 10, 814, 164));
    EXPECT_EQ(geometry.band(), Rect(38, 180, 814, 120));

    EXPECT_EQ(EditorLayout::leftCheekBounds(890, 310), Rect(0, 0, 24, 310));
    EXPECT_EQ(EditorLayout::rightCheekBounds(890, 310), Rect(866, 0, 24, 310));
    EXPECT_EQ(EditorLayout::updateBannerBounds(890), Rect(700, 12, 150, 20));
    EXPECT_EQ(EditorLayout::logoBounds(geometry), juce::Rectangle<float>(335.0f, 10.0f, 200.0f, 134.0f));
    EXPECT_EQ(EditorLayout::brandMarkBounds(890, 310), juce::Rectangle<float>(836.0f, 283.0f, 20.0f, 20.0f));
}

TEST(EditorLayout, LearnRowsSitInTwoColumnsBelowTheHint)
{
    const auto rows = EditorLayout::learnRowsLayout(310);
    const std::array<int, 3> tops{112, 148, 184};

    for (size_t row = 0; row < 3; ++row)
    {
        // Rows are 36 apart, 28 high with a gap of 8. Indices 0 to 2 fill the left column and 3 to
        // 5 the right; a 22 pixel button starts 3 lower to sit centred on its label.
        const auto top = tops[row];
        EXPECT_EQ(rows.labels[row], Rect(44, top, 130, 28)) << row;
        EXPECT_EQ(rows.buttons[row], Rect(182, top + 3, 60, 22)) << row;
        EXPECT_EQ(rows.labels[row + 3], Rect(262, top, 130, 28)) << row;
        EXPECT_EQ(rows.buttons[row + 3], Rect(400, top + 3, 60, 22)) << row;
    }
}

TEST(EditorLayout, LearnRowsMoveUpOnlyBelowAHeightOf128)
{
    struct Case
    {
        // All cases follow 16 + (H - 32), with the bracket held between 0 and 96, the sum of the
        // four parts. A height of 128 gives exactly 96 and so 112; 108 gives 76 and so 92; 20
        // would give -12, counts as 0 and leaves 16.
        int height, firstTop;
    };

    // Hs = H - 32; the title (44), subheading (22) and gaps (20, 10) give way from the bottom.
    for (const auto& c : {Case{310, 112}, Case{128, 112}, Case{127, 111}, Case{108, 92}, Case{98, 82},
                          Case{60, 44}, Case{20, 16}})
        EXPECT_EQ(EditorLayout::learnRowsLayout(c.height).labels[0].getY(), c.firstTop) << c.height;
}

TEST(EditorLayout, SettingsTextsAtTheFixedSize)
{
    const auto text = EditorLayout::settingsTextLayout(890, 310);

    // Stacked from 16: the title's block of 44 ends at 60, the subheading's 22 at 82, the hint's
    // 20 at 102, and a gap of 10 leads to the first learn row at 112.
    EXPECT_EQ(text.title, Rect(44, 16, 802, 28));
    EXPECT_EQ(text.subheading, Rect(44, 60, 802, 22));
    EXPECT_EQ(text.hint, Rect(44, 82, 802, 20));
    EXPECT_EQ(text.footer, Rect(44, 280, 802, 14));
}

TEST(EditorLayout, OtherSizesFollowTheArithmeticUnclamped)
{
    // Below a height of 186 the preset box starts above the window.
    EXPECT_LT(EditorLayout::frontPanelLayout(890, 185).presetBox.getY(), 0);
    EXPECT_GE(EditorLayout::frontPanelLayout(890, 186).presetBox.getY(), 0);

    // Below a width of 808 the knob row starts at x = 0 and no longer centres.
    EXPECT_EQ(EditorLayout::frontPanelLayout(807, 310).knobs[compress].getX(), 106);
    EXPECT_EQ(EditorLayout::frontPanelLayout(700, 310).knobs[compress].getX(), 106);
    // Centring adds half of the width beyond 808: 810 gives 106 + 1, and 890 gives 106 + 41 = 147.
    EXPECT_EQ(EditorLayout::frontPanelLayout(810, 310).knobs[compress].getX(), 107);

    // A tiny window collapses to zero-sized areas instead of negative ones.
    const auto tiny = EditorLayout::panelGeometry(10, 5);
    EXPECT_EQ(tiny.panelWidth, 0);
    EXPECT_EQ(tiny.screenWidth, 0);
    EXPECT_EQ(tiny.innerHeight, 0);
    EXPECT_EQ(tiny.screenHeight, 0);
    // The right cheek gives way to the left one: of a width of 30, 24 are taken and 6 remain.
    EXPECT_EQ(EditorLayout::rightCheekBounds(30, 5), Rect(24, 0, 6, 5));
}

TEST(EditorLayout, GrooveLiesHalfwayBetweenMixAndInputOnlyWhenTheyAreApart)
{
    const auto layout = EditorLayout::frontPanelLayout(890, 310);
    // Mix ends at 601 and input starts at 631, so the middle is 616.
    EXPECT_EQ(EditorLayout::grooveX(layout.knobs[mix], layout.knobs[input]), 616);

    // A gap of one pixel is enough, and the half is rounded down: (10 + 11) / 2 gives 10. Touching
    // or overlapping areas give no groove, nor does a left area that ends at 0, however wide the
    // gap after it.
    EXPECT_EQ(EditorLayout::grooveX({0, 0, 10, 10}, {11, 0, 10, 10}), 10);
    EXPECT_FALSE(EditorLayout::grooveX({0, 0, 10, 10}, {10, 0, 10, 10}).has_value());
    EXPECT_FALSE(EditorLayout::grooveX({0, 0, 10, 10}, {5, 0, 10, 10}).has_value());
    EXPECT_FALSE(EditorLayout::grooveX({-10, 0, 10, 10}, {40, 0, 10, 10}).has_value());
}
} // namespace
