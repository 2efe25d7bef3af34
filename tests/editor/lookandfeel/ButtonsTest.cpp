/*
 * Draws buttons into software images and reads the pixels back to check which state, frame, colour
 * and area were used. The LED and power knob tests call the drawing functions directly, while the
 * text button and plain toggle tests go through the look and feel's own methods. Test strips give
 * each frame its own colour, so one pixel tells which frame was drawn, and drawnArea() tells how
 * large the drawing came out. The remaining tests cover how the LED takes its state from a sibling
 * power knob and how the component IDs are paired.
 */
#include "TestSupport.h"
#include "base/ComponentIds.h"
#include "base/Palette.h"

using namespace zoro;
using namespace LookAndFeelTesting;

namespace
{
// Its green level of 64 is far from the 90 shared by the strip frames, so drawnArea() cannot
// mistake a frame for background.
const juce::Colour background(0xFF204060u);

// The LED strips: frames of distinct colours, so the drawn frame can be read back.
const int kLitFrames = 3;
// Both strips take their colours from frameColour(), so frame 0 looks the same in either. The lit
// strip's last frame is (4, 90, 248) and the dark strip's first is (0, 90, 250), which is enough
// to tell the two states apart.
const int kDarkFrames = 2;

// The image takes the LED's size, so the size has to be set before the call. The on or off state
// comes from the component, whereas hovering is passed in because no real mouse is involved.
juce::Image drawLed(juce::ToggleButton& led, const juce::Image& lit, const juce::Image& dark,
                    bool highlighted = false)
{
    return render(led.getWidth(), led.getHeight(), background,
                  [&](juce::Graphics& g)
                  { LookAndFeelDrawing::drawBypassLed(g, led, highlighted, lit, dark); });
}

juce::Image drawPower(juce::ToggleButton& button, const juce::Image& image)
{
    return render(button.getWidth(), button.getHeight(), background,
                  [&](juce::Graphics& g) { LookAndFeelDrawing::drawPowerKnob(g, button, image); });
}

// The bounding box of the pixels that differ from the background.
juce::Rectangle<int> drawnArea(const juce::Image& image)
{
    // The limits start inverted so that the first differing pixel sets all four. If none differs,
    // right stays -1 and the result is an empty rectangle. Right and bottom are inclusive, hence
    // the + 1 below: columns 1 to 28 give a width of 28.
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (!near(image.getPixelAt(x, y), background, 2))
            {
                left = juce::jmin(left, x);
                top = juce::jmin(top, y);
                right = juce::jmax(right, x);
                bottom = juce::jmax(bottom, y);
            }

    return right < 0 ? juce::Rectangle<int>()
                     : juce::Rectangle<int>(left, top, right - left + 1, bottom - top + 1);
}

// A still image: red top half, blue bottom half.
juce::Image makeTopRedBottomBlue(int size)
{
    juce::Image image(juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
    image.clear({0, 0, size, size / 2}, juce::Colours::red);
    // The bottom half takes the remainder, so an odd size leaves no row unfilled.
    image.clear({0, size / 2, size, size - size / 2}, juce::Colours::blue);
    return image;
}
} // namespace

TEST_F(LookAndFeelTest, LedDrawsTheLitStripsLastFrameWholeAndTheDarkStripsFirstFrameHalfSize)
{
    // One strip is vertical and the other horizontal, so both layouts pass through the LED
    // drawing.
    const auto lit = makeStrip(kLitFrames, 16, true);
    const auto dark = makeStrip(kDarkFrames, 16, false);
    juce::ToggleButton led;
    led.setSize(30, 30);

    led.setToggleState(true, juce::dontSendNotification);
    const auto litImage = drawLed(led, lit, dark);
    // A 30-pixel LED less one pixel on each side leaves 28.
    EXPECT_EQ(drawnArea(litImage), juce::Rectangle<int>(1, 1, 28, 28));
    EXPECT_EQ(frameFromPixel(litImage.getPixelAt(15, 15), kLitFrames), kLitFrames - 1);
    // The corners show that scaling from 16 to 28 pixels pulls in nothing from the neighbouring
    // frame. An even blend of frames 1 and 2 has a red of 3, which frameFromPixel() would report
    // as frame 1.
    EXPECT_EQ(frameFromPixel(litImage.getPixelAt(1, 1), kLitFrames), kLitFrames - 1);
    EXPECT_EQ(frameFromPixel(litImage.getPixelAt(28, 28), kLitFrames), kLitFrames - 1);

    led.setToggleState(false, juce::dontSendNotification);
    const auto darkImage = drawLed(led, lit, dark);
    // Half of 28 is 14, centred in the same area: 1 + (28 - 14) / 2 = 8.
    EXPECT_EQ(drawnArea(darkImage), juce::Rectangle<int>(8, 8, 14, 14));
    EXPECT_EQ(frameFromPixel(darkImage.getPixelAt(15, 15), kDarkFrames), 0);
}

TEST_F(LookAndFeelTest, LedUnderTheMouseGetsAFaintRingAndStaysAsItIs)
{
    const auto lit = makeStrip(kLitFrames, 16, true);
    const auto dark = makeStrip(kDarkFrames, 16, false);
    juce::ToggleButton led;
    led.setSize(30, 30);

    for (const bool on : {false, true})
    {
        led.setToggleState(on, juce::dontSendNotification);
        const auto plain = drawLed(led, lit, dark);
        const auto hovered = drawLed(led, lit, dark, true);

        // A ring of faint white just inside the LED's area (radius 13.4 about the centre): the drawing
        // only gets lighter, and most on that ring; the LED itself and the corners stay as they were.
        int largestGain = 0;
        juce::Point<int> lightest;
        for (int y = 0; y < led.getHeight(); ++y)
            for (int x = 0; x < led.getWidth(); ++x)
            {
                const auto a = hovered.getPixelAt(x, y), b = plain.getPixelAt(x, y);
                // The three channel differences are summed, so a faint white overlay that lifts
                // each channel by 7 counts as 21. The sum is signed, and a darker pixel would show
                // as a negative gain.
                const int gain =
                    a.getRed() - b.getRed() + a.getGreen() - b.getGreen() + a.getBlue() - b.getBlue();
                EXPECT_GE(gain, 0) << on << " at " << x << ", " << y;
                if (gain > largestGain)
                {
                    largestGain = gain;
                    lightest = {x, y};
                }
            }
        EXPECT_GE(largestGain, 20) << on;
        // The tolerance allows for whole pixel coordinates and for the ring's soft edges, as the
        // lightest pixel rarely lies exactly on the radius.
        EXPECT_NEAR(lightest.toFloat().getDistanceFrom({15.0f, 15.0f}), 13.4f, 1.5f) << on;
        EXPECT_EQ(hovered.getPixelAt(15, 15), plain.getPixelAt(15, 15)) << on;
        EXPECT_EQ(hovered.getPixelAt(0, 0), plain.getPixelAt(0, 0)) << on;
    }
}

TEST_F(LookAndFeelTest, LedFollowsThePowerKnobWhenItIsASibling)
{
    const auto lit = makeStrip(kLitFrames, 16, true);
    const auto dark = makeStrip(kDarkFrames, 16, false);

    // The parent is declared before its children, so they are destroyed first and each takes
    // itself out of the parent.
    juce::Component editor;
    juce::ToggleButton led, power;
    led.setComponentID(ComponentIds::kBypassLedButton);
    power.setComponentID(ComponentIds::kPowerKnobButton);
    editor.addAndMakeVisible(led);
    led.setSize(30, 30);

    // Alone, the LED shows its own state.
    led.setToggleState(true, juce::dontSendNotification);
    // This has to run before the power knob is added, because from then on the LED's own toggle
    // state no longer decides.
    EXPECT_EQ(frameFromPixel(drawLed(led, lit, dark).getPixelAt(15, 15), kLitFrames), kLitFrames - 1);

    editor.addAndMakeVisible(power);

    struct Case
    {
        bool ledOn, powerOn, expectLit;
    };

    // In the first two cases the LED and the power knob disagree, and the expected result follows
    // the power knob both times. The third checks that agreement gives the same answer.
    for (const auto& c : {Case{false, true, true}, Case{true, false, false}, Case{true, true, true}})
    {
        led.setToggleState(c.ledOn, juce::dontSendNotification);
        power.setToggleState(c.powerOn, juce::dontSendNotification);
        SCOPED_TRACE(juce::String("led ") + (c.ledOn ? "on" : "off") + ", power " +
                     (c.powerOn ? "on" : "off"));
        EXPECT_EQ(LookAndFeelDrawing::isBypassLedLit(led), c.expectLit);

        const auto image = drawLed(led, lit, dark);
        // Exact comparison works here because the centre lies deep inside a frame of one flat
        // colour, where scaling changes nothing.
        EXPECT_EQ(image.getPixelAt(15, 15), c.expectLit ? frameColour(kLitFrames - 1) : frameColour(0));
        EXPECT_EQ(drawnArea(image),
                  c.expectLit ? juce::Rectangle<int>(1, 1, 28, 28) : juce::Rectangle<int>(8, 8, 14, 14));
    }
}

TEST_F(LookAndFeelTest, LedIgnoresASiblingWithThePowerIdThatIsNoToggle)
{
    juce::Component editor;
    juce::TextButton impostor;
    juce::ToggleButton led, power;
    impostor.setComponentID(ComponentIds::kPowerKnobButton);
    power.setComponentID(ComponentIds::kPowerKnobButton);
    // The power knob is on while the LED keeps its default off state. A search that went past the
    // text button to the real toggle would therefore report lit, and the test would fail.
    power.setToggleState(true, juce::dontSendNotification);
    editor.addAndMakeVisible(impostor); // the first child with the ID decides
    editor.addAndMakeVisible(power);
    editor.addAndMakeVisible(led);
    EXPECT_FALSE(LookAndFeelDrawing::isBypassLedLit(led));
}

TEST_F(LookAndFeelTest, LedWithoutImagesDrawsAVectorDot)
{
    juce::ToggleButton led;
    led.setSize(30, 30);

    led.setToggleState(true, juce::dontSendNotification);
    // Empty images select the vector drawing; there is no separate switch for it.
    const auto lit = drawLed(led, {}, {});
    EXPECT_TRUE(near(lit.getPixelAt(15, 15), juce::Colour(0xFFE33B2Fu)));
    EXPECT_EQ(drawnArea(lit),
              juce::Rectangle<int>(0, 0, 30, 30)); // 1-pixel outline on the edge of (1, 1, 28, 28)

    led.setToggleState(false, juce::dontSendNotification);
    const auto dark = drawLed(led, {}, {});
    EXPECT_TRUE(near(dark.getPixelAt(15, 15), juce::Colour(0xFF2A2D32u)));
    // The outline is centred on the edge of the dot and reaches half a pixel beyond it, from 7.5
    // to 22.5. That touches pixels 7 to 22, which makes 16.
    EXPECT_EQ(drawnArea(dark), juce::Rectangle<int>(7, 7, 16, 16)); // around (8, 8, 14, 14)

    // Hovering adds a faint ring over the full LED area.
    EXPECT_EQ(drawnArea(drawLed(led, {}, {}, true)), juce::Rectangle<int>(1, 1, 28, 28));
}

TEST_F(LookAndFeelTest, PowerKnobShowsFirstFrameOffAndLastFrameOn)
{
    const auto strip = makeStrip(4, 24, true);
    juce::ToggleButton power;
    power.setSize(51, 51);

    // A new toggle button is off, so the first drawing needs no setup.
    EXPECT_EQ(frameFromPixel(drawPower(power, strip).getPixelAt(25, 25), 4), 0);
    power.setToggleState(true, juce::dontSendNotification);
    EXPECT_EQ(frameFromPixel(drawPower(power, strip).getPixelAt(25, 25), 4), 3);
}

TEST_F(LookAndFeelTest, PowerKnobStillImageStandsUpsideDownWhenOff)
{
    const auto still = makeTopRedBottomBlue(40);
    juce::ToggleButton power;
    power.setSize(51, 51);

    const auto off = drawPower(power, still);
    // The two probes lie 17 pixels above and below the centre at 25, well away from the seam where
    // scaling mixes red and blue. Swapping the halves therefore swaps the two exact colours.
    EXPECT_EQ(off.getPixelAt(25, 8), juce::Colours::blue);
    EXPECT_EQ(off.getPixelAt(25, 42), juce::Colours::red);

    power.setToggleState(true, juce::dontSendNotification);
    const auto on = drawPower(power, still);
    EXPECT_EQ(on.getPixelAt(25, 8), juce::Colours::red);
    EXPECT_EQ(on.getPixelAt(25, 42), juce::Colours::blue);
}

TEST_F(LookAndFeelTest, PowerKnobWithoutImageIsADarkDiscInEitherState)
{
    juce::ToggleButton power;
    power.setSize(51, 51);
    const auto off = drawPower(power, {});
    power.setToggleState(true, juce::dontSendNotification);
    const auto on = drawPower(power, {});

    EXPECT_TRUE(near(off.getPixelAt(25, 25), juce::Colour(0xFF22262Cu)));
    EXPECT_EQ(off.getPixelAt(25, 25), on.getPixelAt(25, 25));
    // The untouched corner shows that the fallback is a disc and not a filled square.
    EXPECT_TRUE(near(off.getPixelAt(0, 0), background));
}

TEST_F(LookAndFeelTest, OtherButtonsFillByMouseState)
{
    juce::TextButton button;
    button.setSize(60, 22);

    struct Case
    {
        bool highlighted, down;
        juce::Colour expected;
    };

    // The last case is both highlighted and down, and expects the darker colour: pressing takes
    // precedence over hovering.
    for (const auto& c : {Case{false, false, kPanelInner}, Case{true, false, kAccentOrange.brighter(0.1f)},
                          Case{true, true, kAccentOrange.darker(0.2f)}})
    {
        // The green passed as the button's own colour appears in no expected value, so the test
        // also shows that it is ignored.
        const auto image = render(
            60, 22, background,
            [&](juce::Graphics& g)
            { lookAndFeel.drawButtonBackground(g, button, juce::Colours::green, c.highlighted, c.down); });
        EXPECT_EQ(image.getPixelAt(30, 11), c.expected) << c.highlighted << c.down;
    }
}

TEST_F(LookAndFeelTest, LearnButtonTextFollowsTheMouseNotTheToggleState)
{
    juce::TextButton button("LEARN");
    button.setComponentID(ComponentIds::kMidiLearnButtons[2]);
    button.setSize(60, 22);
    // Red and lime share no channel, so the colour used for the text can be read from channel sums
    // even where the glyph edges are blended with black.
    button.setColour(juce::TextButton::textColourOnId, juce::Colours::red);
    button.setColour(juce::TextButton::textColourOffId, juce::Colours::lime);

    // +1 when the text is mostly red, -1 when mostly green.
    const auto textHue = [&](bool highlighted)
    {
        const auto image =
            render(60, 22, juce::Colours::black,
                   [&](juce::Graphics& g) { lookAndFeel.drawButtonText(g, button, highlighted, false); });
        int red = 0, green = 0;

        for (int y = 0; y < 22; ++y)
            for (int x = 0; x < 60; ++x)
            {
                red += image.getPixelAt(x, y).getRed();
                green += image.getPixelAt(x, y).getGreen();
            }

        // One channel must outweigh the other four times over. When no text is drawn both sums are
        // 0, neither comparison holds and the result is 0, which matches no expectation below.
        return red > 4 * green ? 1 : green > 4 * red ? -1 : 0;
    };

    button.setToggleState(true, juce::dontSendNotification);
    // The button is toggled on and still gets the off colour, unlike a plain JUCE text button,
    // which would switch to the on colour. The last check is the reverse: toggled off but hovered
    // gives the on colour.
    EXPECT_EQ(textHue(false), -1);
    EXPECT_EQ(textHue(true), 1);
    button.setToggleState(false, juce::dontSendNotification);
    EXPECT_EQ(textHue(true), 1);
}

TEST_F(LookAndFeelTest, SettingsButtonNeverDrawsItsText)
{
    juce::TextButton button("SETTINGS");
    button.setComponentID(ComponentIds::kSettingsButton);
    button.setSize(18, 18);
    // Highlighted and down are both set, to show that no mouse state brings the text back.
    const auto image = render(18, 18, background,
                              [&](juce::Graphics& g) { lookAndFeel.drawButtonText(g, button, true, true); });
    EXPECT_EQ(drawnArea(image), juce::Rectangle<int>());

    // Without an icon the button is drawn empty.
    const auto empty =
        render(18, 18, background,
               [&](juce::Graphics& g) { LookAndFeelDrawing::drawSettingsIcon(g, button, nullptr); });
    EXPECT_EQ(drawnArea(empty), juce::Rectangle<int>());
}

TEST_F(LookAndFeelTest, OtherTogglesAreTintedFacesWithoutText)
{
    juce::ToggleButton toggle("never shown");
    toggle.setSize(40, 20);
    // Sets the state before drawing, so the calls below do not depend on their order.
    const auto face = [&](bool on)
    {
        toggle.setToggleState(on, juce::dontSendNotification);
        return render(40, 20, juce::Colours::black,
                      [&](juce::Graphics& g) { lookAndFeel.drawToggleButton(g, toggle, false, false); })
            .getPixelAt(20, 10);
    };

    // Computes what a translucent fill leaves on opaque black, where each channel is scaled by
    // alpha / 255. An alpha of 0x42 keeps about 26 % of the colour and 0xEB about 92 %.
    const auto over = [](juce::Colour colour, int alpha)
    { return juce::Colours::black.overlaidWith(colour.withAlpha(static_cast<juce::uint8>(alpha))); };
    EXPECT_TRUE(near(face(true), over(kAccentOrange, 0x42)));
    EXPECT_TRUE(near(face(false), over(kPanelInner, 0xEB)));
}

TEST(ComponentIds, LearnButtonsCarryThePrefixAndTheirKnobsName)
{
    // The two ID lists are paired by index, so an entry added to or moved in one needs the same
    // change in the other.
    for (int i = 0; i < (int)ComponentIds::kKnobs.size(); ++i)
    {
        const juce::String knob(ComponentIds::kKnobs[(size_t)i]);
        const juce::String learn(ComponentIds::kMidiLearnButtons[(size_t)i]);
        EXPECT_TRUE(knob.startsWith("knob-")) << knob;
        // The dash is left out of the copied part: what follows "knob-" is appended directly to
        // the learn prefix.
        EXPECT_EQ(learn,
                  ComponentIds::kMidiLearnButtonPrefix + knob.fromFirstOccurrenceOf("-", false, false));
    }
}

TEST_F(LookAndFeelTest, SettingsIconIsFittedInsideATwoPixelMargin)
{
    juce::TextButton button;
    button.setComponentID(ComponentIds::kSettingsButton);
    button.setSize(18, 30);

    juce::DrawableRectangle icon;
    // The icon is 10 pixels square, so it has to be enlarged to fit, not merely placed.
    icon.setRectangle(juce::Parallelogram<float>(juce::Rectangle<float>(0.0f, 0.0f, 10.0f, 10.0f)));
    icon.setFill(juce::Colours::white);

    const auto image =
        render(18, 30, background,
               [&](juce::Graphics& g) { LookAndFeelDrawing::drawSettingsIcon(g, button, &icon); });
    // The margin leaves 14 by 26 pixels. A square icon is limited by the width and becomes 14 by
    // 14, with its top at 2 + (26 - 14) / 2 = 8.
    EXPECT_EQ(drawnArea(image), juce::Rectangle<int>(2, 8, 14, 14)); // square icon, centred
    // The expected colour is 90 % white over the background, so the icon is drawn slightly
    // translucent.
    EXPECT_TRUE(near(image.getPixelAt(9, 15), background.interpolatedWith(juce::Colours::white, 0.9f)));
}
