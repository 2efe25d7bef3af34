/*
 * Paints each control frame by frame with vector drawing and stacks the frames into a strip. The
 * public functions choose a frame count and a rule that turns the frame index into an angle or an
 * on/off state; renderStrip calls that rule with a fresh canvas per frame. The draw functions
 * paint from the back to the front, so the order of their fills decides what covers what. Sizes
 * are fractions of the frame radius or multiples of a reference pixel, which lets one design serve
 * several frame sides.
 */
#include "Knobs.h"

#include "ArtOutput.h"

#include <cmath>
#include <functional>

namespace
{
constexpr float kPi = juce::MathConstants<float>::pi;
// In degrees the scale starts at 198, just above the left, passes straight right at its midpoint
// (360) and ends at 522, just below the left. The 36 degrees left over form the gap.
constexpr float kScaleStart = 1.1f * kPi;
constexpr float kScaleSweep = 1.8f * kPi;

juce::Point<float> polar(float centre, float radius, float angle)
{
    // Image y grows downwards, so a growing angle turns clockwise on screen. One centre value
    // serves both axes because the frames are square.
    return {centre + radius * std::cos(angle), centre + radius * std::sin(angle)};
}

juce::Rectangle<float> circle(float centre, float radius)
{
    return {centre - radius, centre - radius, 2.0f * radius, 2.0f * radius};
}

// Light falls from the top left: a linear gradient across the disc from lit to shaded.
juce::ColourGradient sideLight(float centre, float radius, juce::uint32 lit, juce::uint32 shaded)
{
    return {juce::Colour(lit),
            centre - 0.7f * radius,
            centre - 0.7f * radius,
            juce::Colour(shaded),
            centre + 0.7f * radius,
            centre + 0.7f * radius,
            false};
}

juce::ColourGradient dome(float centre, float radius, juce::uint32 highlight, juce::uint32 edge)
{
    // The last argument makes this gradient radial: the highlight colour sits up and left of the
    // centre, and the distance to the second point, about 1.6 radii, is where the edge colour is
    // reached.
    return {juce::Colour(highlight),
            centre - 0.35f * radius,
            centre - 0.4f * radius,
            juce::Colour(edge),
            centre + 0.75f * radius,
            centre + 0.75f * radius,
            true};
}

void radialLine(juce::Graphics& g, float centre, float inner, float outer, float angle, float thickness)
{
    g.drawLine(juce::Line<float>(polar(centre, inner, angle), polar(centre, outer, angle)), thickness);
}

// Grooves around a skirt that turn with the knob, each with a lit edge beside it.
void drawKnurling(juce::Graphics& g, float centre, float inner, float outer, float angle, int grooves,
                  float thickness, juce::uint32 groove, juce::uint32 ridge)
{
    // Forty grooves give a step of 9 degrees. The pattern repeats after one step, so turning the
    // knob by a whole step leaves the knurling looking the same.
    const auto step = 2.0f * kPi / static_cast<float>(grooves);
    for (int index = 0; index < grooves; ++index)
    {
        const auto a = angle + step * static_cast<float>(index);
        g.setColour(juce::Colour(groove));
        radialLine(g, centre, inner, outer, a, thickness);
        g.setColour(juce::Colour(ridge));
        // Half a step on puts the ridge midway between two grooves, and its thinner stroke keeps
        // the two from merging.
        radialLine(g, centre, inner, outer, a + 0.5f * step, 0.6f * thickness);
    }
}

// Each knob is designed on a reference frame; "unit" is one pixel of that frame, so the strokes
// scale with the frame side.
void drawCreamKnob(juce::Graphics& g, float side, float angle)
{
    // A 112-pixel frame gives a unit of about 0.9, so a stroke of 3.2 units comes out near 2.9
    // pixels wide.
    const auto c = side / 2.0f, r = side / 2.0f, unit = side / 124.0f;

    // The knob sits in a dark well; its outer edge falls into shadow.
    g.setGradientFill(
        juce::ColourGradient(juce::Colour(0xff30302e), c, c, juce::Colour(0xff0e0f11), c + r, c, true));
    g.fillEllipse(circle(c, r));

    // Skirt: cream, shaded away from the light, knurled.
    g.setGradientFill(sideLight(c, r, 0xffeee4cd, 0xff8f846d));
    g.fillEllipse(circle(c, 0.93f * r));
    drawKnurling(g, c, 0.80f * r, 0.93f * r, angle, 40, 1.5f * unit, 0x47000000, 0x38ffffff);
    g.setColour(juce::Colour(0x59000000));
    g.drawEllipse(circle(c, 0.93f * r), 1.0f * unit);

    // Index notch on the skirt, in line with the pointer.
    g.setColour(juce::Colour(0xff2a2520));
    // Drawn after the knurling so the notch covers the groove that starts at the same angle.
    radialLine(g, c, 0.81f * r, 0.92f * r, angle, 3.2f * unit);

    // Cap: a shallow cream dome with a shadowed step down to the skirt.
    g.setColour(juce::Colour(0x73000000));
    // circle() uses its centre for both x and y, so the 0.8 moves the shadow right and down, and
    // the translation adds 0.6 more downwards. The cap painted next hides the shadow except for a
    // sliver at the lower right.
    g.fillEllipse(circle(c + 0.8f * unit, 0.79f * r).translated(0.0f, 0.6f * unit));
    g.setGradientFill(dome(c, 0.78f * r, 0xfffbf6ea, 0xffc9bb9c));
    g.fillEllipse(circle(c, 0.77f * r));
    // The white fades to nothing at the centre of the knob, so this rim line shows on the upper
    // left of the cap and vanishes towards the lower right.
    g.setGradientFill(juce::ColourGradient(juce::Colour(0x66ffffff), c - 0.5f * r, c - 0.5f * r,
                                           juce::Colour(0x00ffffff), c, c, false));
    g.drawEllipse(circle(c, 0.765f * r), 1.2f * unit);

    // Concentric machining rings on the cap.
    for (float ring = 0.18f; ring < 0.74f; ring += 0.09f)
    {
        g.setColour(juce::Colour(0x0f000000));
        g.drawEllipse(circle(c, ring * r), 0.6f * unit);
    }

    // Engraved pointer: a dark groove with a lit lower edge.
    juce::Path pointer;
    pointer.startNewSubPath(polar(c, 0.16f * r, angle));
    pointer.lineTo(polar(c, 0.73f * r, angle));
    const juce::PathStrokeType pointerStroke(4.8f * unit, juce::PathStrokeType::curved,
                                             juce::PathStrokeType::rounded);
    g.setColour(juce::Colour(0x73ffffff));
    // The light copy goes down first, shifted right and down. The dark stroke then covers it
    // except for a thin lit edge on that side.
    g.strokePath(pointer, pointerStroke, juce::AffineTransform::translation(0.7f * unit, 0.9f * unit));
    g.setColour(juce::Colour(0xff26221d));
    g.strokePath(pointer, pointerStroke);

    // Soft specular highlight on the upper left of the cap.
    g.setGradientFill(juce::ColourGradient(juce::Colour(0x59ffffff), c - 0.32f * r, c - 0.38f * r,
                                           juce::Colour(0x00ffffff), c - 0.32f * r + 0.42f * r, c - 0.38f * r,
                                           true));
    g.fillEllipse(circle(c, 0.77f * r));
}

void drawMoogishKnob(juce::Graphics& g, float side, float angle)
{
    const auto c = side / 2.0f, r = side / 2.0f, unit = side / 96.0f;

    g.setColour(juce::Colour(0xff0b0c0e));
    g.fillEllipse(circle(c, r));

    // Aluminium skirt with fine knurling.
    g.setGradientFill(sideLight(c, r, 0xffdedfdc, 0xff6e7074));
    g.fillEllipse(circle(c, 0.95f * r));
    // The knurling is the one part that uses the angle, so it alone differs from frame to frame.
    drawKnurling(g, c, 0.73f * r, 0.95f * r, angle, 45, 1.2f * unit, 0x66000000, 0x40ffffff);

    // Black cap with a satin sheen.
    g.setColour(juce::Colour(0x99000000));
    // The shadow is slightly larger than the cap and offset to the lower right, away from the
    // light. It has to precede the cap, which would otherwise be darkened by it.
    g.fillEllipse(circle(c, 0.73f * r).translated(0.6f * unit, 0.9f * unit));
    g.setGradientFill(dome(c, 0.71f * r, 0xff45484d, 0xff0a0b0d));
    g.fillEllipse(circle(c, 0.71f * r));
    g.setColour(juce::Colour(0x33ffffff));
    g.drawEllipse(circle(c, 0.70f * r), 0.9f * unit);
}

// The bezel argument is the share of the radius taken by the metal ring: 0.30 leaves a lens of
// 0.70 radii and 0.14 one of 0.86. Both states share the same geometry, so switching frames
// changes the glass and its reflection without moving an edge.
void drawLed(juce::Graphics& g, float side, bool lit, float bezel)
{
    const auto c = side / 2.0f, r = side / 2.0f, unit = side / 64.0f;

    // Chrome bezel and its dark seat.
    g.setGradientFill(sideLight(c, r, 0xffe4e4e2, 0xff3c3d40));
    g.fillEllipse(circle(c, r));
    // The colours run the opposite way to the bezel's, dark at the top left and light at the
    // bottom right, which makes the seat look sunk into the ring.
    g.setGradientFill(sideLight(c, r, 0xff2a2b2e, 0xffa5a6a8));
    g.fillEllipse(circle(c, (1.0f - 0.45f * bezel) * r));
    g.setColour(juce::Colour(0xff111113));
    const auto lens = (1.0f - bezel) * r;
    g.fillEllipse(circle(c, lens + 1.0f * unit));

    // The lens: deep red glass when dark, glowing from its core when lit.
    if (lit)
    {
        juce::ColourGradient glow(juce::Colour(0xffffe2c8), c - 0.15f * lens, c - 0.15f * lens,
                                  juce::Colour(0xff9c1a12), c + lens, c, true);
        // The extra stop holds a saturated red a little under halfway out; blending straight from
        // the pale core to the dark rim would skip it.
        glow.addColour(0.45, juce::Colour(0xffe33b2f));
        g.setGradientFill(glow);
    }
    else
    {
        g.setGradientFill(dome(c, lens, 0xff6a1c17, 0xff1e0605));
    }
    g.fillEllipse(circle(c, lens));

    // Specular reflection of the room on the glass.
    g.setColour(juce::Colour(lit ? 0xb3ffffff : 0x66ffffff));
    // This overload takes left, top, width and height, so the reflection is an oval wholly in the
    // upper left of the lens.
    g.fillEllipse(c - 0.55f * lens, c - 0.62f * lens, 0.5f * lens, 0.32f * lens);
}

void drawPowerSwitch(juce::Graphics& g, float side, bool on)
{
    const auto c = side / 2.0f, r = side / 2.0f, unit = side / 100.0f;
    // The two positions lie 90 degrees apart. With 24 grooves at 15 degrees each that is six whole
    // steps, so the knurling looks the same in both frames and the pointer shows the change.
    const auto angle = on ? 1.75f * kPi : 1.25f * kPi;

    g.setColour(juce::Colour(0xff0c0d0f));
    g.fillEllipse(circle(c, r));

    // Bakelite body with ribbed grip.
    g.setGradientFill(sideLight(c, r, 0xff4a4d52, 0xff101114));
    g.fillEllipse(circle(c, 0.94f * r));
    drawKnurling(g, c, 0.78f * r, 0.94f * r, angle, 24, 2.4f * unit, 0x80000000, 0x26ffffff);

    g.setColour(juce::Colour(0x99000000));
    g.fillEllipse(circle(c, 0.77f * r).translated(0.8f * unit, 1.0f * unit));
    g.setGradientFill(dome(c, 0.76f * r, 0xff3d4045, 0xff0d0e10));
    g.fillEllipse(circle(c, 0.76f * r));

    // White pointer.
    juce::Path pointer;
    pointer.startNewSubPath(polar(c, 0.30f * r, angle));
    pointer.lineTo(polar(c, 0.86f * r, angle));
    g.setColour(juce::Colour(0x80000000));
    // The shadow is wider than the pointer and shifted down and right, so it still shows after the
    // pointer is stroked over it.
    g.strokePath(
        pointer,
        juce::PathStrokeType(6.0f * unit, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
        juce::AffineTransform::translation(0.8f * unit, 1.2f * unit));
    g.setColour(juce::Colour(0xfff4efe4));
    g.strokePath(pointer, juce::PathStrokeType(4.6f * unit, juce::PathStrokeType::curved,
                                               juce::PathStrokeType::rounded));

    // Pilot lamp in the centre.
    const auto lamp = 0.16f * r;
    g.setColour(juce::Colour(0xff08090a));
    g.fillEllipse(circle(c, lamp + 1.5f * unit));
    if (on)
    {
        juce::ColourGradient glow(juce::Colour(0xffffd9c0), c, c, juce::Colour(0xffb3241a), c + lamp, c,
                                  true);
        glow.addColour(0.5, juce::Colour(0xffe33b2f));
        g.setGradientFill(glow);
    }
    else
    {
        g.setGradientFill(dome(c, lamp, 0xff5a1a15, 0xff1c0605));
    }
    g.fillEllipse(circle(c, lamp));
    g.setColour(juce::Colour(0x66ffffff));
    g.fillEllipse(c - 0.55f * lamp, c - 0.6f * lamp, 0.5f * lamp, 0.3f * lamp);
}

juce::Image renderStrip(int frameSide, int frameCount,
                        const std::function<void(juce::Graphics&, float, int)>& draw)
{
    juce::Array<juce::Image> frames;
    for (int index = 0; index < frameCount; ++index)
    {
        // The image starts cleared, so the corners outside the round control stay transparent.
        // Each pass makes a new image because juce::Image shares its pixels between copies;
        // reusing one would make the whole strip show the last frame.
        juce::Image frame(juce::Image::ARGB, frameSide, frameSide, true);
        juce::Graphics g(frame);
        g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
        draw(g, static_cast<float>(frameSide), index);
        frames.add(frame);
    }
    return ArtOutput::stackFrames(frames);
}

float scaleAngle(float position)
{
    // The clamp is what makes the end frames of the mapped strip repeat the ends of the scale.
    return kScaleStart + juce::jlimit(0.0f, 1.0f, position) * kScaleSweep;
}
} // namespace

namespace Knobs
{
juce::Image makeMappedKnobStrip(int frameSide, int frameCount)
{
    // With 101 frames there are 98 steps: frame 1 maps to 0 and frame 99 to 98/98 = 1. Frame 0
    // gives -1/98 and frame 100 gives 99/98, which scaleAngle clamps to 0 and 1. The minimum of 1
    // prevents a division by zero for a three-frame strip.
    const auto shownSteps = static_cast<float>(juce::jmax(1, frameCount - 3));
    return renderStrip(frameSide, frameCount,
                       [shownSteps](juce::Graphics& g, float side, int index)
                       { drawCreamKnob(g, side, scaleAngle(static_cast<float>(index - 1) / shownSteps)); });
}

juce::Image makeMoogishKnobStrip(int frameSide, int frameCount)
{
    // With 48 frames the divisor is 47, so the last frame lands exactly on 1. The minimum of 1
    // lets a single frame sit at position 0 instead of dividing by zero.
    const auto steps = static_cast<float>(juce::jmax(1, frameCount - 1));
    return renderStrip(frameSide, frameCount,
                       [steps](juce::Graphics& g, float side, int index)
                       { drawMoogishKnob(g, side, scaleAngle(static_cast<float>(index) / steps)); });
}

juce::Image makeDualLedStrip(int frameSide)
{
    return renderStrip(frameSide, 2,
                       [](juce::Graphics& g, float side, int index) { drawLed(g, side, index == 1, 0.30f); });
}

juce::Image makeRedDotStrip(int frameSide)
{
    return renderStrip(frameSide, 2,
                       [](juce::Graphics& g, float side, int index) { drawLed(g, side, index == 1, 0.14f); });
}

juce::Image makePowerSwitchStrip(int frameSide)
{
    return renderStrip(
        frameSide, 2, [](juce::Graphics& g, float side, int index) { drawPowerSwitch(g, side, index == 1); });
}
} // namespace Knobs
