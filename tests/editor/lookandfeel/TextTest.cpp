/*
 * Renders combo boxes, popup menu items and labels into images and checks the pixels, and asks the
 * look-and-feel directly for fonts and tooltip bounds. The helpers at the top paint a component or
 * a menu item over a known ground colour, so a pixel that still equals the ground was not drawn
 * on. Tests of the combo box share a fixture that owns a coloured and sized box; the others build
 * their labels and items themselves. Expected positions are exact pixel numbers, so a change to a
 * margin or size in the look-and-feel has to be carried over here.
 */
#include "TestSupport.h"
#include "base/ComponentIds.h"
#include "base/Palette.h"

using namespace zoro;
using namespace LookAndFeelTesting;

namespace
{
// Compared exactly, without tolerance, so a faint blend that changes a single channel already
// counts as drawing.
const juce::Colour background(0xFF204060u);

// Accepts nearly full coverage and rejects antialiased edges: magenta half blended over the dark
// body 0x1F242A has red near 143 and fails the first limit, so edges do not widen the measured
// arrow.
bool isMagenta(juce::Colour c)
{
    return c.getRed() > 200 && c.getBlue() > 200 && c.getGreen() < 60;
}

juce::Image paint(juce::Component& component, juce::Colour bg = background)
{
    // Paints the children as well, so the text label of a combo box is part of the image; false
    // keeps the component's own alpha in effect.
    return render(component.getWidth(), component.getHeight(), bg,
                  [&](juce::Graphics& g) { component.paintEntireComponent(g, false); });
}

// Sum of one channel over the image: tells which colours were drawn.
int channelSum(const juce::Image& image, int channel)
{
    int sum = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt(x, y);
            sum += channel == 0 ? c.getRed() : channel == 1 ? c.getGreen() : c.getBlue();
        }

    return sum;
}

// An empty area counts as untouched. The area must lie inside the image, because JUCE reads pixels
// outside it as transparent, which differs from the opaque ground.
bool isUntouched(const juce::Image& image, juce::Rectangle<int> area, juce::Colour bg = background)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt(x, y) != bg)
                return false;

    return true;
}

juce::Image drawItem(ZororevaVevuLookAndFeel& lookAndFeel, const juce::PopupMenu::Item& item,
                     bool highlighted, int width = 160, int height = 22)
{
    return render(
        width, height, background,
        [&](juce::Graphics& g) {
            lookAndFeel.drawPopupMenuItemWithOptions(g, {0, 0, width, height}, highlighted, item, {});
        });
}

juce::PopupMenu::Item makeItem(const juce::String& text, bool enabled, bool ticked)
{
    juce::PopupMenu::Item item(text);
    // Non-zero, since 0 is what a JUCE menu returns when nothing was chosen.
    item.itemID = 1;
    item.isEnabled = enabled;
    item.isTicked = ticked;
    return item;
}
} // namespace

class PresetBoxTest : public LookAndFeelTest
{
protected:
    PresetBoxTest()
    {
        // The ID selects the preset box style; OtherBoxesUseTheSimpleStyleWithTheSameArrow clears
        // it to get the other one.
        box.setComponentID(ComponentIds::kPresetBox);
        box.setColour(juce::ComboBox::backgroundColourId, juce::Colour(0xFF1F242Au));
        box.setColour(juce::ComboBox::arrowColourId, juce::Colours::magenta);
        box.setLookAndFeel(&lookAndFeel);
        // Resizing makes JUCE ask the current look-and-feel to place the label, so the size is set
        // after the look-and-feel.
        box.setSize(208, 30);
    }

    ~PresetBoxTest() override { box.setLookAndFeel(nullptr); }

    // ComboBox has no accessor for its label, so this relies on the label being the first child.
    juce::Label& textLabel()
    {
        auto* label = dynamic_cast<juce::Label*>(box.getChildComponent(0));
        EXPECT_NE(label, nullptr);
        return *label;
    }

    juce::ComboBox box;
};

TEST_F(PresetBoxTest, TextLabelLeavesRoomForTheArrowButton)
{
    auto& label = textLabel();
    // The width is 208 - 10 on the left - 32 for the arrow area = 166, and the height is 30 less
    // one pixel above and below.
    EXPECT_EQ(label.getBounds(), juce::Rectangle<int>(10, 1, 166, 28));
    EXPECT_EQ(label.getJustificationType(), juce::Justification::centredLeft);
    EXPECT_FLOAT_EQ(label.getFont().getHeight(), 0.44f * 30.0f);

    box.setSize(30, 2); // both sides clamp at zero
    // The same sums give 30 - 10 - 32 = -12 and 2 - 2 = 0, and a negative width must become zero.
    EXPECT_EQ(label.getBounds(), juce::Rectangle<int>(10, 1, 0, 0));
}

TEST_F(PresetBoxTest, FontHeightFollowsTheBoxWithinLimits)
{
    // The font is 0.44 of the height, held between 11 and 15: 20 gives 8.8 and is raised to 11, 30
    // gives 13.2, and 40 gives 17.6 and is lowered to 15.
    for (const auto& [height, expected] : {std::pair{20, 11.0f}, std::pair{30, 13.2f}, std::pair{40, 15.0f}})
    {
        box.setSize(208, height);
        EXPECT_FLOAT_EQ(lookAndFeel.getComboBoxFont(box).getHeight(), expected) << height;
    }
}

TEST_F(PresetBoxTest, ArrowIsCentredOnTheButtonAreaAndTheBodyInsetByOneAndAHalf)
{
    const auto image = paint(box, juce::Colours::white);

    // Grows to the bounding box of the magenta pixels. If no arrow is drawn it stays empty at (0,
    // 0), and the lower limits below fail.
    juce::Rectangle<int> arrow;

    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 208; ++x)
            if (isMagenta(image.getPixelAt(x, y)))
                arrow = arrow.isEmpty() ? juce::Rectangle<int>(x, y, 1, 1)
                                        : arrow.getUnion(juce::Rectangle<int>(x, y, 1, 1));

    // The triangle (188, 13) (196, 13) (192, 18) around the centre (192, 15) of the area (176, 0, 32, 30).
    EXPECT_NEAR(arrow.toFloat().getCentreX(), 192.0f, 0.6f);
    EXPECT_GE(arrow.getX(), 188);
    EXPECT_LE(arrow.getRight(), 196);
    EXPECT_GE(arrow.getY(), 13);
    EXPECT_LE(arrow.getBottom(), 18);

    // Body from x 1.5 to 206.5: inside is dark, outside only the faint shadow.
    EXPECT_LT(image.getPixelAt(2, 15).getBrightness(), 0.3f);
    // The edge at 206.5 covers half of pixel 206, as the one at 1.5 does of pixel 1. Those two are
    // left out, and the checks use the pixels next to them: 2 and 205 inside, 0 and 207 outside.
    EXPECT_LT(image.getPixelAt(205, 15).getBrightness(), 0.3f);
    EXPECT_GT(image.getPixelAt(0, 15).getBrightness(), 0.8f);
    EXPECT_GT(image.getPixelAt(207, 15).getBrightness(), 0.8f);
    EXPECT_LT(image.getPixelAt(100, 2).getBrightness(), 0.3f);
    EXPECT_GT(image.getPixelAt(100, 0).getBrightness(), 0.8f);
}

TEST_F(PresetBoxTest, OtherBoxesUseTheSimpleStyleWithTheSameArrow)
{
    box.setComponentID({});
    const auto image = paint(box, juce::Colours::white);
    // Row 14 lies in the wide upper part of the triangle, and row 20 is below its tip at 18.
    EXPECT_TRUE(isMagenta(image.getPixelAt(192, 14)));
    EXPECT_FALSE(isMagenta(image.getPixelAt(192, 20)));
    EXPECT_TRUE(near(
        image.getPixelAt(100, 15),
        juce::Colours::white.overlaidWith(juce::Colour(0x2E000000u)).overlaidWith(juce::Colour(0xEB1F242Au)),
        3));
}

TEST_F(LookAndFeelTest, TooltipSitsBelowRightOfTheMouseAndStaysInItsArea)
{
    const juce::String tip = "Toggle bypass on/off";
    const juce::Rectangle<int> area(0, 0, 890, 310);
    // The qualified call runs the JUCE base version, which supplies just the size. That keeps the
    // test free of text widths that depend on the installed font.
    const auto size = lookAndFeel.LookAndFeel_V2::getTooltipBounds(tip, {100, 100}, area);

    struct Case
    {
        juce::Point<int> mouse;
        juce::Rectangle<int> area;
        juce::Point<int> expected;
    };

    const int w = size.getWidth();
    const int h = size.getHeight();

    // The free position is the mouse plus (4, 3). At x 888 that would start at 892, past the
    // area's right edge, so the tip moves left to 890 - w; at (10, 10) it would be (14, 13), so
    // the tip moves to the area's corner (50, 40).
    for (const auto& c :
         {Case{{100, 100}, area, {104, 103}},
          Case{{888, 100}, area, {890 - w, 103}}, // 2 pixels from the right edge
          Case{{100, 309}, area, {104, 310 - h}}, Case{{10, 10}, {50, 40, 400, 200}, {50, 40}},
          Case{{888, 309}, {}, {892, 312}}}) // no area: not clamped
    {
        SCOPED_TRACE(c.mouse.toString());
        const auto bounds = lookAndFeel.getTooltipBounds(tip, c.mouse, c.area);
        EXPECT_EQ(bounds.getPosition(), c.expected);
        EXPECT_EQ(bounds.getWidth(), w);
        EXPECT_EQ(bounds.getHeight(), h);
    }
}

TEST_F(LookAndFeelTest, PopupItemsDrawHighlightOnlyWhenEnabled)
{
    // The item has no text and no tick, so the highlight alone can change this pixel.
    const auto highlightPixel = [&](bool enabled, bool highlighted)
    { return drawItem(lookAndFeel, makeItem({}, enabled, false), highlighted).getPixelAt(80, 4); };

    EXPECT_NE(highlightPixel(true, true), background);
    EXPECT_EQ(highlightPixel(false, true), background);
    EXPECT_EQ(highlightPixel(true, false), background);
}

TEST_F(LookAndFeelTest, PopupItemTextIsGreyWhenDisabledAndKeepsTheGutter)
{
    const juce::Rectangle<int> gutter(0, 0, 22, 22);

    for (bool ticked : {false, true})
    {
        const auto image = drawItem(lookAndFeel, makeItem("Drum Punch", true, ticked), false);
        // The tick is drawn inside the gutter and the text outside it, so the gutter changes
        // exactly when the item is ticked.
        EXPECT_EQ(isUntouched(image, gutter), !ticked) << ticked;
        EXPECT_FALSE(isUntouched(image, {22, 0, 100, 22})) << ticked;
    }

    // Disabled text is grey 0xFF8F95A0: its brightest pixel is no brighter than that.
    const auto disabled = drawItem(lookAndFeel, makeItem("MMMMMMMM", false, false), false);
    // The ground has brightness 0.38 (0x60 of 255) and the grey text 0.63 (0xA0 of 255), so the
    // maximum is found on the text, at a pixel the letters cover fully.
    float brightest = 0.0f;

    for (int y = 0; y < 22; ++y)
        for (int x = 22; x < 160; ++x)
            brightest = juce::jmax(brightest, disabled.getPixelAt(x, y).getBrightness());

    EXPECT_NEAR(brightest, juce::Colour(0xFF8F95A0u).getBrightness(), 0.03f);
}

TEST_F(LookAndFeelTest, SeparatorIsAThinLineUnlessTheMenuIsTooNarrow)
{
    juce::PopupMenu::Item separator;
    separator.isSeparator = true;

    // Highlighted is passed as true on purpose: a separator must not show the highlight, which the
    // ground-coloured pixels beside and below the line confirm.
    const auto wide = drawItem(lookAndFeel, separator, true, 60, 9);
    EXPECT_TRUE(near(wide.getPixelAt(30, 4), background.overlaidWith(juce::Colour(0x57626874u))));
    EXPECT_EQ(wide.getPixelAt(4, 4), background);
    EXPECT_EQ(wide.getPixelAt(30, 5), background);

    EXPECT_TRUE(isUntouched(drawItem(lookAndFeel, separator, true, 14, 9), {0, 0, 14, 9}));
}

TEST_F(LookAndFeelTest, LabelsWithNothingToShowDrawNothing)
{
    juce::Label label;
    label.setSize(100, 16);
    // Captures the label by reference, so each call draws its current text and size, while the
    // image stays 100 by 16 even when the label has no width.
    const auto draw = [&]
    { return render(100, 16, background, [&](juce::Graphics& g) { lookAndFeel.drawLabel(g, label); }); };

    EXPECT_TRUE(isUntouched(draw(), {0, 0, 100, 16}));
    label.setText("MIX", juce::dontSendNotification);
    EXPECT_FALSE(isUntouched(draw(), {0, 0, 100, 16}));
    label.setSize(0, 16);
    EXPECT_TRUE(isUntouched(draw(), {0, 0, 100, 16}));
}

TEST_F(LookAndFeelTest, LabelStyleDependsOnColourAndParent)
{
    // A pure red text colour: only the engraved styles add the white highlight, hence green.
    juce::Component presetBox, panel;
    presetBox.setComponentID(ComponentIds::kPresetBox);
    juce::Label inPresetBox, onPanel;

    for (auto [label, parent] : {std::pair{&inPresetBox, &presetBox}, std::pair{&onPanel, &panel}})
    {
        parent->addAndMakeVisible(*label);
        label->setBounds(0, 0, 100, 16);
        label->setText("PRESET", juce::dontSendNotification);
        label->setColour(juce::Label::textColourId, juce::Colours::red);
    }

    const auto draw = [&](juce::Label& label)
    {
        // The ground is black, so the green sum starts at zero and pure red text adds nothing to
        // it.
        return render(100, 16, juce::Colours::black,
                      [&](juce::Graphics& g) { lookAndFeel.drawLabel(g, label); });
    };

    const auto plain = draw(inPresetBox);
    EXPECT_GT(channelSum(plain, 0), 0);
    EXPECT_EQ(channelSum(plain, 1), 0);
    EXPECT_GT(channelSum(draw(onPanel), 1), 0);
}

TEST_F(LookAndFeelTest, DisabledKnobCaptionIsFainter)
{
    juce::Component panel;
    juce::Label caption;
    panel.addAndMakeVisible(caption);
    caption.setBounds(0, 0, 100, 16);
    caption.setText("COMPRESS", juce::dontSendNotification);
    caption.setJustificationType(juce::Justification::centred);
    caption.setColour(juce::Label::textColourId, kKnobLabelDark);

    // On white the engraved caption darkens the ground; disabled it darkens it much less.
    const auto darkness = [&]
    {
        const auto image = render(100, 16, juce::Colours::white,
                                  [&](juce::Graphics& g) { lookAndFeel.drawLabel(g, caption); });
        // The sum of an all-white image is 3 * 255 * 100 * 16 = 1224000, so the result is 0 when
        // nothing is drawn and grows with the ink.
        return 3 * 255 * 100 * 16 - channelSum(image, 0) - channelSum(image, 1) - channelSum(image, 2);
    };

    const int enabled = darkness();
    // JUCE treats a component as disabled when its parent is, so the caption fades without its own
    // flag being changed.
    panel.setEnabled(false);
    const int disabled = darkness();
    EXPECT_GT(disabled, 0);
    EXPECT_LT(disabled, enabled / 2);
}

TEST_F(LookAndFeelTest, TextFontsAreTheBodyFont)
{
    juce::Label label;
    EXPECT_FLOAT_EQ(lookAndFeel.getLabelFont(label).getHeight(), 12.0f);
    // Kerning is a share of the font height: 0.02 of 12 adds about a quarter of a pixel between
    // letters.
    EXPECT_FLOAT_EQ(lookAndFeel.getLabelFont(label).getExtraKerningFactor(), 0.02f);
}
