/*
 * Paints a rotary slider as a knob inside a ring of ticks, and supplies the font and placement of
 * its value popup. drawRotarySlider picks a face image from the slider's component ID and hands
 * over to drawRotaryKnob, which turns the bounds into a centre and diameter, and the value into a
 * position from 0 to 1 and then an angle. Radii are fractions of the diameter, so the parts scale
 * together. The ticks go down first, then the image face or, if the image is invalid, a vector
 * knob. Over an image, a separate pointer is drawn only when the knob is not mapped.
 */
#include "assets/Assets.h"
#include "base/KnobTable.h"
#include "editor/lookandfeel/LookAndFeel.h"
#include "editor/lookandfeel/LookAndFeelHelpers.h"

using namespace zoro;
using namespace zoro::LookAndFeelHelpers;

namespace
{
constexpr float kMinimumKnobDiameter = 34.0f; // pixels; smaller bounds still get a full-size knob
// The angle formula in drawTickScale divides by 9, the number of gaps between ten ticks, so the
// two must change together.
constexpr int kNumTicks = 10;

struct KnobGeometry
{
    juce::Point<float> centre;
    float diameter = 0.0f;
    float radius = 0.0f;
};

// Leaves a 2.5-pixel margin on each side and fits a circle into the shorter dimension: 60 by 80
// bounds give centre (30, 40), diameter 55 and radius 27.5. Below the minimum the circle outgrows
// its bounds: 20 by 20 gives diameter 34 around (10, 10), reaching from -7 to 27.
KnobGeometry knobGeometry(juce::Rectangle<int> bounds)
{
    const float innerW = (float)juce::jmax(bounds.getWidth() - 5, 0);
    const float innerH = (float)juce::jmax(bounds.getHeight() - 5, 0);
    KnobGeometry geometry;
    geometry.centre = {(float)bounds.getX() + 2.5f + innerW / 2.0f,
                       (float)bounds.getY() + 2.5f + innerH / 2.0f};
    geometry.diameter = juce::jmax(juce::jmin(innerW, innerH), kMinimumKnobDiameter);
    geometry.radius = geometry.diameter / 2.0f;
    return geometry;
}

// The value's linear place in its range, ignoring any skew; the framework's position for an empty
// range.
float linearPosition(const juce::Slider& slider, float sliderPosProportional)
{
    const float minimum = (float)slider.getMinimum();
    const float maximum = (float)slider.getMaximum();
    // In a range of 20 to 20000, the value 1000 lies at 980 / 19980, about 0.05, however the
    // slider is skewed. The comparison also keeps the division away from a zero range.
    const float p = maximum > minimum ? ((float)slider.getValue() - minimum) / (maximum - minimum)
                                      : sliderPosProportional;
    // NaN has to be caught before the clamp, because its comparisons are all false and jlimit
    // would pass it through into the angle and the frame index.
    return std::isnan(p) ? 0.0f : juce::jlimit(0.0f, 1.0f, p);
}

void drawTickScale(juce::Graphics& g, const KnobGeometry& knob, float startAngle, float endAngle, float sweep,
                   bool enabled)
{
    const float opacity = enabled ? 0.97f : 0.56f;
    const int omitted = omittedTickIndex(startAngle, sweep);

    for (int i = 0; i < kNumTicks; ++i)
    {
        if (i == omitted)
            continue;

        // The end ticks take the given angles directly, so rounding in the division cannot shift
        // them. When the end angle is below the start, the last tick is a whole turn less than the
        // formula would give, which is the same direction.
        const float angle = i == 0               ? startAngle
                            : i == kNumTicks - 1 ? endAngle
                                                 : startAngle + ((float)i / 9.0f) * sweep;
        // Even indices are major, so the scale starts with a long tick and ends, at index 9, with
        // a short one.
        const bool major = i % 2 == 0;
        const float inner = (major ? 0.62f : 0.64f) * knob.radius;
        const float outer = (major ? 0.70f : 0.69f) * knob.radius;
        const float thickness = major ? 2.55f : 1.55f;
        const juce::Colour colour(major ? 0xFFC2BAABu : 0xFF9F988Cu);
        const auto tick = radialLine(knob.centre, inner, outer, angle);

        // Each tick is three strokes from back to front: a wider shadow down and to the right, the
        // tick itself, then a thin highlight up and to the left. For minor ticks 0.42 * 1.55 is
        // about 0.65, so the highlight takes its 0.8 minimum.
        g.setColour(juce::Colours::black.withAlpha(0.44f * opacity));
        g.drawLine({tick.getStart().translated(0.45f, 0.55f), tick.getEnd().translated(0.45f, 0.55f)},
                   thickness + 0.28f);
        g.setColour(colour.withAlpha(opacity));
        g.drawLine(tick, thickness);
        g.setColour(juce::Colours::white.withAlpha(0.22f * opacity));
        g.drawLine({tick.getStart().translated(-0.25f, -0.25f), tick.getEnd().translated(-0.25f, -0.25f)},
                   juce::jmax(0.42f * thickness, 0.8f));
    }
}

void drawImageFace(juce::Graphics& g, juce::Rectangle<float> imageSquare, const juce::Image& image,
                   float position, bool mapped)
{
    // The dark disc lies under the image and shows wherever the image is transparent.
    g.setColour(juce::Colour(0xFF1A1D22u));
    g.fillEllipse(imageSquare);
    // Images are drawn with the opacity of the current fill, so it is set to full here rather than
    // left to the last colour.
    g.setOpacity(1.0f);
    g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);

    const auto strip = filmstripLayout(image);

    if (strip.isStrip)
    {
        const auto source = filmstripFrameArea(image, knobFrameIndex(position, strip.numFrames, mapped));
        juce::Path well;
        well.addEllipse(imageSquare);

        // The saved state must exist before the clip is reduced; its destructor restores the old
        // clip at the end of this block, so later drawing is not confined to the circle.
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(well);
        g.drawImage(image, juce::roundToInt(imageSquare.getX()), juce::roundToInt(imageSquare.getY()),
                    juce::roundToInt(imageSquare.getWidth()), juce::roundToInt(imageSquare.getHeight()),
                    source.getX(), source.getY(), source.getWidth(), source.getHeight(), false);
    }
    else
    {
        // A single picture is scaled to fit with its proportions kept, and is not clipped to the
        // disc.
        g.drawImage(image, imageSquare, juce::RectanglePlacement::centred);
    }
}

// The pointer of a knob whose image does not show the position by itself.
void drawImagePointer(juce::Graphics& g, juce::Rectangle<float> imageSquare, float angle, bool enabled)
{
    // Rounds the square the same way as the strip drawing in drawImageFace, so the pointer turns
    // about the centre of the pixels actually covered.
    const auto square = imageSquare.toNearestInt();
    const juce::Point<float> centre{(float)square.getX() + (float)square.getWidth() / 2.0f,
                                    (float)square.getY() + (float)square.getHeight() / 2.0f};
    const float m = (float)juce::jmin(square.getWidth(), square.getHeight());
    const auto pointer = radialLine(centre, 0.12f * m, 0.34f * m, angle);

    g.setColour(juce::Colour(0x47000000u));
    g.drawLine({pointer.getStart().translated(0.5f, 0.6f), pointer.getEnd().translated(0.5f, 0.6f)}, 3.2f);
    g.setColour(juce::Colour(enabled ? 0xF2F8F6F1u : 0x8CF8F6F1u));
    g.drawLine(pointer, 2.5f);
}

// The knob drawn without an image: octagonal collar, brushed metal disc, pointer and centre cap.
void drawVectorKnob(juce::Graphics& g, const KnobGeometry& knob, float innerSide, float angle, bool enabled)
{
    const float d = knob.diameter;
    const auto c = knob.centre;

    // With innerSide at 0.94 of the diameter, a 100-pixel knob gets a collar side of 54, a collar
    // radius of 22, a body 26 wide and a cap of about 4.2. The jmax calls keep each size from
    // going negative.
    const float collarSide = juce::jmax(innerSide - 2.0f * 0.2f * d, 0.0f);
    const float collarRadius = juce::jmax(collarSide - 2.0f * 0.05f * d, 0.0f) / 2.0f;
    juce::Path collar;

    for (int k = 0; k < 8; ++k)
    {
        // The 22.5 degree offset puts flat edges, not corners, at the top, bottom and sides.
        const auto vertex = pointOnCircle(c, collarRadius, juce::degreesToRadians(22.5f + 45.0f * (float)k));

        if (k == 0)
            collar.startNewSubPath(vertex);
        else
            collar.lineTo(vertex);
    }

    collar.closeSubPath();
    g.setColour(juce::Colour(0xB239414Bu));
    g.strokePath(collar,
                 juce::PathStrokeType(0.8f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    const float bodySide = juce::jmax(collarSide - 2.0f * 0.14f * d, 0.0f);
    const auto body = juce::Rectangle<float>(bodySide, bodySide).withCentre(c);

    if (bodySide > 0.0f)
    {
        // The gradient is radial with its light centre up and to the left, which matches the tick
        // highlights.
        g.setGradientFill({juce::Colour(0xFFF7F8FAu), c.x - 0.3f * bodySide, c.y - 0.3f * bodySide,
                           juce::Colour(0xFFA0A8B2u), c.x + 0.34f * bodySide, c.y + 0.34f * bodySide, true});
        g.fillEllipse(body);
    }

    const float lineScale = enabled ? 1.0f : 0.55f;

    // One faint line every 10 degrees, alternating in strength. They stop at 0.47 of the body
    // side, just inside the rim at 0.5.
    for (int k = 0; k < 36; ++k)
    {
        g.setColour(juce::Colours::white.withAlpha((k % 2 == 0 ? 0.03f : 0.014f) * lineScale));
        g.drawLine(radialLine(c, 0.07f * bodySide, 0.47f * bodySide,
                              juce::MathConstants<float>::twoPi * (float)k / 36.0f),
                   0.65f);
    }

    const auto pointer = radialLine(c, 0.1f * bodySide, 0.44f * bodySide, angle);
    g.setColour(juce::Colour(0x3D000000u));
    g.drawLine({pointer.getStart().translated(0.55f, 0.75f), pointer.getEnd().translated(0.55f, 0.75f)},
               3.4f);
    g.setColour(juce::Colour(enabled ? 0xFAF8F9FBu : 0x8CF8F9FBu));
    g.drawLine(pointer, 3.0f);

    // The cap's radius is 0.08 of the body side and the pointer starts at 0.1, so the cap hides
    // the inner ends of the brushed lines but not the pointer.
    const float capSide = juce::jmax(bodySide - 2.0f * 0.42f * bodySide, 0.0f);
    g.setColour(juce::Colour(0xD1C3CAD2u));
    g.fillEllipse(juce::Rectangle<float>(capSide, capSide).withCentre(c));
}
} // namespace

void LookAndFeelDrawing::drawRotaryKnob(juce::Graphics& g, juce::Rectangle<int> bounds,
                                        float sliderPosProportional, juce::Slider& slider,
                                        const juce::Image& faceImage, bool mapped)
{
    const auto knob = knobGeometry(bounds);
    const float position = linearPosition(slider, sliderPosProportional);

    const auto rotary = slider.getRotaryParameters();
    float sweep = rotary.endAngleRadians - rotary.startAngleRadians;

    // An end angle below the start means the travel passes through zero: from 5.5 to 1.5 the
    // difference is -4, and adding a turn makes a sweep of about 2.28.
    if (rotary.endAngleRadians < rotary.startAngleRadians)
        sweep += juce::MathConstants<float>::twoPi;

    const float angle = rotary.startAngleRadians + position * sweep;
    const bool enabled = slider.isEnabled();

    drawTickScale(g, knob, rotary.startAngleRadians, rotary.endAngleRadians, sweep, enabled);

    const float d = knob.diameter;
    const float innerSide = juce::jmax(d - 2.0f * 0.03f * d, 0.0f);

    if (!faceImage.isValid())
    {
        drawVectorKnob(g, knob, innerSide, angle, enabled);
        return;
    }

    const float imageSide = juce::jmax(innerSide - 2.0f * 0.18f * d, 0.0f);
    // The offsets add up to 0.21 of the diameter and the side is 0.58 of it, so the square is
    // centred on the knob. Its half side of 0.29 stays inside the ticks, which begin at 0.31.
    const juce::Rectangle<float> imageSquare{knob.centre.x - knob.radius + 0.03f * d + 0.18f * d,
                                             knob.centre.y - knob.radius + 0.03f * d + 0.18f * d, imageSide,
                                             imageSide};
    drawImageFace(g, imageSquare, faceImage, position, mapped);

    if (!mapped)
        drawImagePointer(g, imageSquare, angle, enabled);
}

void ZororevaVevuLookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height,
                                               float sliderPosProportional, float, float,
                                               juce::Slider& slider)
{
    // Both product strips are fetched on every knob paint, so both load with the first one.
    const auto small = loadSmallMappedKnobImage();
    const auto big = loadBigMappedKnobImage();
    // A component ID missing from the knob table gives null, which selects the generic face and
    // the separate pointer. The two unnamed float angles are ignored because drawRotaryKnob reads
    // them from the slider.
    const auto* knob = findKnob(slider.getComponentID().toRawUTF8());
    const bool mapped = knob != nullptr;
    const auto face = !mapped ? loadMoogishKnobImage() : knob->size == KnobSize::small ? small : big;

    LookAndFeelDrawing::drawRotaryKnob(g, {x, y, width, height}, sliderPosProportional, slider, face, mapped);
}

juce::Font ZororevaVevuLookAndFeel::getSliderPopupFont(juce::Slider&)
{
    return makeBodyMonoFont(12.0f, juce::Font::bold, 0.02f);
}

int ZororevaVevuLookAndFeel::getSliderPopupPlacement(juce::Slider&)
{
    // These flags are the sides the bubble may use, so it is never placed to the left or right of
    // the knob.
    return juce::BubbleComponent::above | juce::BubbleComponent::below;
}
