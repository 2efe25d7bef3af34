/*
 * Supplies the drawing and colour-coding helpers of the look and feel tests. makeStrip() paints
 * each frame in its frameColour(), render() captures a drawing, and frameFromPixel() turns a
 * captured pixel back into a frame index.
 */
#include "TestSupport.h"

#include <cstdlib>
#include <memory>

namespace LookAndFeelTesting
{
juce::Image render(int width, int height, juce::Colour background,
                   const std::function<void(juce::Graphics&)>& draw)
{
    // A software image keeps its pixels in ordinary memory, so the tests can read them back
    // without a window.
    juce::Image image(juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    g.fillAll(background);
    draw(g);
    return image;
}

juce::Colour frameColour(int frame)
{
    // Frame 100 is (200, 90, 150). Green stays fixed, while red and blue move in opposite
    // directions.
    return juce::Colour::fromRGB(static_cast<juce::uint8>(2 * frame), 90,
                                 static_cast<juce::uint8>(250 - frame));
}

juce::Image makeStrip(int numFrames, int frameSize, bool vertical)
{
    const int w = vertical ? frameSize : frameSize * numFrames;
    const int h = vertical ? frameSize * numFrames : frameSize;
    juce::Image strip(juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    juce::Graphics g(strip);

    for (int k = 0; k < numFrames; ++k)
    {
        g.setColour(frameColour(k));
        g.fillRect(vertical ? juce::Rectangle<int>(0, k * frameSize, frameSize, frameSize)
                            : juce::Rectangle<int>(k * frameSize, 0, frameSize, frameSize));
    }

    return strip;
}

int frameFromPixel(juce::Colour pixel, int numFrames)
{
    // The first match wins. Red rises by 2 per frame, so a blended pixel with red 3 is within 1 of
    // both frames 1 and 2 and is reported as 1.
    for (int k = 0; k < numFrames; ++k)
        if (near(pixel, frameColour(k), 1))
            return k;

    return -1;
}

bool near(juce::Colour a, juce::Colour b, int tolerance)
{
    // The channels are unsigned bytes but are promoted to int before subtracting, so a negative
    // difference does not wrap.
    return std::abs(a.getRed() - b.getRed()) <= tolerance &&
           std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance &&
           std::abs(a.getAlpha() - b.getAlpha()) <= tolerance;
}

void configureKnob(juce::Slider& slider, double value)
{
    slider.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    slider.setRotaryParameters(juce::MathConstants<float>::pi * 1.1f, juce::MathConstants<float>::pi * 2.9f,
                               true);
    // The range has to come before the value: a slider starts with 0 to 10 and would limit a value
    // of 30 to 10.
    slider.setRange(0.0, 100.0);
    slider.setValue(value, juce::dontSendNotification);
}
} // namespace LookAndFeelTesting
