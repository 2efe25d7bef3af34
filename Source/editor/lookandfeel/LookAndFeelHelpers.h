#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

// Geometry and frame arithmetic shared by the look and feel's knob, button and text drawing.
namespace zoro::LookAndFeelHelpers
{
// Nearest integer, halves to the even neighbour; NaN gives 0.
inline int roundHalfToEven(float value)
{
    return std::isnan(value) ? 0 : static_cast<int>(std::nearbyint(value));
}

// The frame layout of a knob, LED or switch image: a vertical strip (h >= 2w) or a horizontal
// strip (w >= 2h) of square frames, frame 0 at the minimum (off) position and the last frame at
// the maximum (on) position; anything else is one still image.
struct Filmstrip
{
    bool isStrip = false;
    bool vertical = false;
    int numFrames = 1;
    int frameSize = 0; // side of one square frame, pixels
};

inline Filmstrip filmstripLayout(const juce::Image& image)
{
    const int w = image.getWidth();
    const int h = image.getHeight();

    if (w >= 1 && h >= 2 * w)
        return {true, true, juce::jmax(h / w, 1), w};

    if (h >= 1 && w >= 2 * h)
        return {true, false, juce::jmax(w / h, 1), h};

    return {};
}

// The source area of frame k (clamped to the strip); the whole image for a still image.
inline juce::Rectangle<int> filmstripFrameArea(const juce::Image& image, int frame)
{
    const auto strip = filmstripLayout(image);

    if (!strip.isStrip)
        return image.getBounds();

    const int k = juce::jlimit(0, strip.numFrames - 1, frame);
    const int offset = k * strip.frameSize;
    return strip.vertical ? juce::Rectangle<int>(0, offset, strip.frameSize, strip.frameSize)
                          : juce::Rectangle<int>(offset, 0, strip.frameSize, strip.frameSize);
}

// The frame that shows a knob at position p (0 to 1) in a strip of numFrames frames. The two
// product knob strips ("mapped") keep their first and last frames out of view when they have at
// least three.
inline int knobFrameIndex(float position, int numFrames, bool mapped)
{
    const int skip = mapped ? juce::jmin((numFrames - 1) / 2, 1) : 0;
    const int span = juce::jmax(numFrames - 2 * skip, 1) - 1;
    return juce::jlimit(0, juce::jmax(numFrames - 1, 0),
                        skip + roundHalfToEven(position * static_cast<float>(span)));
}

// Which of the ten scale ticks (0 at the start angle, 9 at the end) is left out: the one nearest
// to straight down (pi/2, clockwise angles) that lies on the arc, nearest the arc's middle.
inline int omittedTickIndex(float startAngle, float sweep)
{
    constexpr float tolerance = 0.0001f;
    const float middle = startAngle + sweep / 2.0f;
    float chosen = juce::MathConstants<float>::halfPi;
    float bestDistance = -1.0f;

    for (int k = -3; k <= 3; ++k)
    {
        const float angle = juce::MathConstants<float>::halfPi + juce::MathConstants<float>::twoPi * (float)k;

        if (angle < startAngle - tolerance || angle > startAngle + sweep + tolerance)
            continue;

        const float distance = std::abs(angle - middle);

        if (bestDistance < 0.0f || distance < bestDistance)
        {
            bestDistance = distance;
            chosen = angle;
        }
    }

    const float t = 9.0f * (chosen - startAngle) / sweep;
    return std::isnan(t) ? 0 : roundHalfToEven(juce::jlimit(0.0f, 9.0f, t));
}

// A point at angle a (radians, 0 to the right, clockwise on screen) and radius r around a centre.
inline juce::Point<float> pointOnCircle(juce::Point<float> centre, float radius, float angle)
{
    return {centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)};
}

// A straight line between two radii along angle a.
inline juce::Line<float> radialLine(juce::Point<float> centre, float innerRadius, float outerRadius,
                                    float angle)
{
    return {pointOnCircle(centre, innerRadius, angle), pointOnCircle(centre, outerRadius, angle)};
}

// Non-negative width and height for shapes whose size is computed by subtraction.
inline juce::Rectangle<float> clampedRect(float x, float y, float w, float h)
{
    return {x, y, juce::jmax(w, 0.0f), juce::jmax(h, 0.0f)};
}

// Fills a rounded rectangle with a vertical gradient from its top edge to its bottom edge; an empty
// rectangle draws nothing (a gradient needs two distinct points).
inline void fillRoundedRectangleVertically(juce::Graphics& g, juce::Rectangle<float> area, float cornerSize,
                                           juce::Colour topColour, juce::Colour bottomColour)
{
    if (area.isEmpty())
        return;

    g.setGradientFill({topColour, 0.0f, area.getY(), bottomColour, 0.0f, area.getBottom(), false});
    g.fillRoundedRectangle(area, cornerSize);
}

// The colour as it is, with its alpha byte replaced.
inline juce::Colour withAlphaByte(juce::Colour colour, int alpha)
{
    return colour.withAlpha(static_cast<juce::uint8>(juce::jlimit(0, 255, alpha)));
}
} // namespace zoro::LookAndFeelHelpers
