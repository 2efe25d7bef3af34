/*
 * Checks rotary knob drawing, first as plain arithmetic on filmstrip layout, frame choice and the
 * omitted tick, then by rendering knobs and probing single pixels. The probes rest on geometry
 * worked out here independently of the drawing code: tickPoint() finds where a tick should be, and
 * centreFrame() reads the frame shown in the middle. The slider supplies value, range, arc and
 * enabled state, while the mapped flag changes the choice of frame and whether a pointer is drawn
 * over the image.
 */
#include "TestSupport.h"
#include "editor/lookandfeel/LookAndFeelHelpers.h"

using namespace zoro;
using namespace LookAndFeelTesting;

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
const juce::Colour background(0xFF204060u);

// The editor's 112-pixel knob: centre (56, 56), diameter 107.
constexpr int kKnobSize = 112;
constexpr float kCentre = 56.0f;
constexpr float kRadius = 53.5f;

juce::Image drawKnob(juce::Slider& slider, const juce::Image& face, bool mapped, juce::Colour bg = background)
{
    return render(
        kKnobSize, kKnobSize, bg,
        [&](juce::Graphics& g) {
            LookAndFeelDrawing::drawRotaryKnob(g, {0, 0, kKnobSize, kKnobSize}, 0.0f, slider, face, mapped);
        });
}

// Ten tick positions divide the 1.8 pi arc into nine steps of 0.2 pi. Angles run clockwise from
// the positive x axis because y points down. Tick 7 is at 1.1 pi + 1.4 pi = 2.5 pi, straight down,
// and 0.66 * 53.5 = 35.3 pixels from the centre puts it at (56, 91).
juce::Point<int> tickPoint(int tick, float centre = kCentre, float radius = kRadius)
{
    const float angle = 1.1f * pi + (float)tick / 9.0f * 1.8f * pi;
    return {juce::roundToInt(centre + 0.66f * radius * std::cos(angle)),
            juce::roundToInt(centre + 0.66f * radius * std::sin(angle))};
}

bool isTickDrawn(const juce::Image& image, juce::Point<int> p)
{
    // The wide tolerance lets a faint tint over the background still count as no tick.
    return !near(image.getPixelAt(p.x, p.y), background, 12);
}

int centreFrame(const juce::Image& image, int numFrames)
{
    return frameFromPixel(image.getPixelAt(56, 56), numFrames);
}
} // namespace

TEST(FrameArithmetic, FilmstripLayoutFollowsTheImageShape)
{
    struct Case
    {
        int w, h;
        bool isStrip, vertical;
        int frames, frameSize;
    };

    // An image counts as a strip once its long side is at least twice its short side: 10 by 19
    // just misses. Frames are squares of the short side and a remainder is dropped, so 10 by 25
    // holds two. Anything else reports one frame of size 0.
    for (const auto& c : {Case{10, 1010, true, true, 101, 10}, Case{40, 20, true, false, 2, 20},
                          Case{10, 25, true, true, 2, 10}, Case{30, 30, false, false, 1, 0},
                          Case{10, 19, false, false, 1, 0}})
    {
        const juce::Image image(juce::Image::ARGB, c.w, c.h, true);
        const auto strip = LookAndFeelHelpers::filmstripLayout(image);
        SCOPED_TRACE(juce::String(c.w) + " x " + juce::String(c.h));
        EXPECT_EQ(strip.isStrip, c.isStrip);
        EXPECT_EQ(strip.vertical, c.vertical);
        EXPECT_EQ(strip.numFrames, c.frames);
        EXPECT_EQ(strip.frameSize, c.frameSize);
    }

    EXPECT_FALSE(LookAndFeelHelpers::filmstripLayout({}).isStrip);
    EXPECT_EQ(LookAndFeelHelpers::filmstripFrameArea(juce::Image(juce::Image::ARGB, 40, 20, true), 1),
              juce::Rectangle<int>(20, 0, 20, 20));
}

TEST(FrameArithmetic, MappedKnobsSkipTheEndFramesOfLongStrips)
{
    struct Case
    {
        float position;
        int frames;
        bool mapped;
        int expected;
    };

    // With three or more frames a mapped knob uses frames 1 to n - 2: halfway through 101 frames
    // is 1 + 0.5 * 98 = 50, and three frames leave just frame 1. Shorter strips keep their end
    // frames, since skipping them would leave nothing to show.
    for (const auto& c : {Case{0.0f, 101, true, 1}, Case{1.0f, 101, true, 99}, Case{0.5f, 101, true, 50},
                          Case{0.0f, 101, false, 0}, Case{1.0f, 101, false, 100}, Case{0.0f, 3, true, 1},
                          Case{1.0f, 3, true, 1}, Case{0.49f, 2, true, 0}, Case{0.51f, 2, true, 1},
                          Case{0.5f, 2, true, 0}, Case{1.0f, 1, true, 0}})
    {
        SCOPED_TRACE(juce::String(c.position) + " of " + juce::String(c.frames));
        EXPECT_EQ(LookAndFeelHelpers::knobFrameIndex(c.position, c.frames, c.mapped), c.expected);
    }
}

TEST(FrameArithmetic, OmittedTickIsTheDownwardOneOnTheArc)
{
    // The index is the downward direction's share of the arc times nine: (2.5 - 1.1) / 1.8 * 9 =
    // 7. A result of 0 also stands for an arc that has no downward direction.
    EXPECT_EQ(LookAndFeelHelpers::omittedTickIndex(1.1f * pi, 1.8f * pi), 7);
    EXPECT_EQ(LookAndFeelHelpers::omittedTickIndex(0.0f, 2.0f * pi), 2);       // pi/2 is a quarter along
    EXPECT_EQ(LookAndFeelHelpers::omittedTickIndex(pi, 0.5f * pi), 0);         // nothing down on the arc
    EXPECT_EQ(LookAndFeelHelpers::omittedTickIndex(0.5f * pi, 0.0f), 0);       // empty arc
    EXPECT_EQ(LookAndFeelHelpers::omittedTickIndex(-1.5f * pi, 4.0f * pi), 4); // 0.5 pi nearest the middle
}

TEST_F(LookAndFeelTest, EditorArcDrawsNineTicksAndLeavesOutTheOnePointingDown)
{
    juce::Slider slider;
    configureKnob(slider, 30.0);
    const auto image = drawKnob(slider, {}, true);

    int drawn = 0;

    for (int i = 0; i < 10; ++i)
    {
        SCOPED_TRACE(i);
        const bool isDrawn = isTickDrawn(image, tickPoint(i));
        EXPECT_EQ(isDrawn, i != 7);
        drawn += isDrawn ? 1 : 0;
    }

    EXPECT_EQ(drawn, 9);
    EXPECT_EQ(tickPoint(7), juce::Point<int>(56, 91)); // straight below the centre
}

TEST_F(LookAndFeelTest, SmallBoundsStillGetA34PixelKnobCentredOnThem)
{
    juce::Slider slider;
    configureKnob(slider, 0.0);
    const auto image =
        render(80, 80, background,
               [&](juce::Graphics& g) {
                   // The 20-pixel bounds are too small, so the knob grows to radius 17 about the
                   // centre (40, 40). The ticks probed below each have a coordinate of 29, one
                   // pixel outside those bounds, so they are found only if the knob is allowed to
                   // overflow.
                   LookAndFeelDrawing::drawRotaryKnob(g, {30, 30, 20, 20}, 0.0f, slider, {}, true);
               });

    for (int i : {0, 2, 9})
        EXPECT_TRUE(isTickDrawn(image, tickPoint(i, 40.0f, 17.0f))) << i;

    EXPECT_FALSE(isTickDrawn(image, tickPoint(7, 40.0f, 17.0f)));
}

TEST_F(LookAndFeelTest, MappedKnobShowsTheFrameOfItsValue)
{
    const auto longStrip = makeStrip(101, 20, true);
    const auto twoFrames = makeStrip(2, 20, false);
    juce::Image still(juce::Image::ARGB, 20, 20, true, juce::SoftwareImageType());
    // A square image counts as a single frame. Filling it with the colour of frame 0 lets
    // centreFrame() read it like a strip.
    still.clear(still.getBounds(), frameColour(0));

    struct Case
    {
        const juce::Image* strip;
        int frames;
        double value;
        bool mapped;
        int expected;
    };

    for (const auto& c : {Case{&longStrip, 101, 0.0, true, 1}, Case{&longStrip, 101, 50.0, true, 50},
                          Case{&longStrip, 101, 100.0, true, 99}, Case{&longStrip, 101, 0.0, false, 0},
                          Case{&longStrip, 101, 100.0, false, 100}, Case{&twoFrames, 2, 49.0, true, 0},
                          Case{&twoFrames, 2, 51.0, true, 1}, Case{&still, 1, 100.0, true, 0}})
    {
        SCOPED_TRACE(juce::String(c.frames) + " frames at " + juce::String(c.value));
        juce::Slider slider;
        configureKnob(slider, c.value);
        EXPECT_EQ(centreFrame(drawKnob(slider, *c.strip, c.mapped), c.frames), c.expected);
    }
}

TEST_F(LookAndFeelTest, PositionIsLinearInTheRangeWhateverItsSkew)
{
    juce::Slider slider;
    configureKnob(slider, 25.0);
    // This puts the value 5 at the middle of the slider's travel, so 25 sits at about 0.73 of it.
    // Taking the position from the travel would show frame 73; taking it from the plain range
    // shows frame 25.
    slider.setSkewFactorFromMidPoint(5.0);
    EXPECT_EQ(centreFrame(drawKnob(slider, makeStrip(101, 20, true), false), 101), 25);
}

TEST_F(LookAndFeelTest, StripFramesAreClippedToTheWellButStillImagesAreNot)
{
    juce::Slider slider;
    configureKnob(slider, 50.0);

    // (27, 27) lies inside the 58 % image square but outside the ellipse inscribed in it.
    const auto fromStrip = drawKnob(slider, makeStrip(3, 20, true), true);
    EXPECT_EQ(frameFromPixel(fromStrip.getPixelAt(27, 27), 3), -1);
    EXPECT_TRUE(near(fromStrip.getPixelAt(27, 27), background));

    juce::Image still(juce::Image::ARGB, 20, 20, true, juce::SoftwareImageType());
    still.clear(still.getBounds(), frameColour(7));
    EXPECT_TRUE(near(drawKnob(slider, still, true).getPixelAt(27, 27), frameColour(7)));
}

TEST_F(LookAndFeelTest, OtherKnobsGetAPointerOverTheirImageAndMappedKnobsDoNot)
{
    juce::Slider slider;
    configureKnob(slider, 0.0);
    const auto strip = makeStrip(101, 20, true);

    // At the minimum the pointer points to 1.1 pi; a point 0.23 of the square out along it.
    const float angle = 1.1f * pi;
    // 58 % of the 112-pixel knob, rounded to whole pixels.
    const float m = 65.0f;
    const int px = juce::roundToInt(kCentre + 0.23f * m * std::cos(angle));
    const int py = juce::roundToInt(kCentre + 0.23f * m * std::sin(angle));

    const auto other = drawKnob(slider, strip, false).getPixelAt(px, py);
    EXPECT_GT(other.getBrightness(), 0.9f);
    // At the minimum a mapped knob shows frame 1 rather than 0, and reading it exactly here means
    // that no pointer covers the image.
    EXPECT_EQ(frameFromPixel(drawKnob(slider, strip, true).getPixelAt(px, py), 101), 1);
}

TEST_F(LookAndFeelTest, MissingImageDrawsTheVectorKnobForMappedAndOtherKnobs)
{
    juce::Slider slider;
    configureKnob(slider, 50.0);

    for (bool mapped : {true, false})
    {
        // The last probe is 28 pixels above the centre: within the 32.5 that an image well would
        // cover, but short of the ticks at 35.3.
        const auto image = drawKnob(slider, {}, mapped);
        const auto cap = image.getPixelAt(56, 56);
        EXPECT_GT(cap.getBrightness(), 0.6f) << mapped; // light metal cap, not the dark image well
        EXPECT_LT(cap.getSaturation(), 0.15f) << mapped;
        // The dark well of an image knob is not drawn: between the collar and the ticks is background.
        EXPECT_TRUE(near(image.getPixelAt(56, 56 - 28), background, 12)) << mapped;
    }
}

TEST_F(LookAndFeelTest, DisabledKnobDimsItsTicksButNotItsImage)
{
    const auto strip = makeStrip(101, 20, true);
    juce::Slider slider;
    configureKnob(slider, 40.0);

    const auto tickRed = [&](const juce::Image& image)
    {
        const auto p = tickPoint(0);
        // Summing a 9 by 9 box evens out the blended edges of the tick. The black background adds
        // no red of its own, so the sum follows the tick's alpha.
        int sum = 0;

        for (int y = p.y - 4; y <= p.y + 4; ++y)
            for (int x = p.x - 4; x <= p.x + 4; ++x)
                sum += image.getPixelAt(x, y).getRed();

        return (float)sum;
    };

    const auto enabled = drawKnob(slider, strip, true, juce::Colours::black);
    slider.setEnabled(false);
    const auto disabled = drawKnob(slider, strip, true, juce::Colours::black);

    // Tick alpha 0.56 instead of 0.97; the highlight over the body keeps the ratio a little above 0.58.
    const float ratio = tickRed(disabled) / tickRed(enabled);
    EXPECT_GT(ratio, 0.52f);
    EXPECT_LT(ratio, 0.66f);
    // The centre must match exactly, as any dimming of the image would change it.
    EXPECT_EQ(enabled.getPixelAt(56, 56), disabled.getPixelAt(56, 56));
}

TEST_F(LookAndFeelTest, DisabledParentDisablesTheKnob)
{
    juce::Component parent;
    juce::Slider slider;
    parent.addAndMakeVisible(slider);
    configureKnob(slider, 40.0);
    const auto enabled = drawKnob(slider, {}, true, juce::Colours::black);
    // The slider's own flag stays set. JUCE reports a component as disabled when a parent is, and
    // the drawing has to follow that combined state.
    parent.setEnabled(false);
    const auto p = tickPoint(2);
    EXPECT_LT(drawKnob(slider, {}, true, juce::Colours::black).getPixelAt(p.x, p.y).getRed(),
              enabled.getPixelAt(p.x, p.y).getRed());
}

TEST_F(LookAndFeelTest, ValueBubbleUsesTheBodyFontAboveOrBelow)
{
    juce::Slider slider;
    // The placement is a set of bit flags: above is 1 and below is 2, which together make 3.
    EXPECT_EQ(lookAndFeel.getSliderPopupPlacement(slider), 3);
    const auto font = lookAndFeel.getSliderPopupFont(slider);
    EXPECT_FLOAT_EQ(font.getHeight(), 12.0f);
    EXPECT_FLOAT_EQ(font.getExtraKerningFactor(), 0.02f);
}
