#pragma once

#include "editor/lookandfeel/LookAndFeel.h"

#include <gtest/gtest.h>

#include <functional>

namespace LookAndFeelTesting
{
// A software image of the given size, cleared to the background, with the drawing applied.
juce::Image render(int width, int height, juce::Colour background,
                   const std::function<void(juce::Graphics&)>& draw);

// A strip of square frames, frame k filled with frameColour(k).
juce::Image makeStrip(int numFrames, int frameSize, bool vertical);

// Distinct opaque colours: red is twice the frame index, so frames up to 127 can be told apart.
juce::Colour frameColour(int frame);

// The frame whose colour is nearest to the pixel; -1 when none is within a few levels.
int frameFromPixel(juce::Colour pixel, int numFrames);

// Whether two colours agree channel by channel within the tolerance (alpha included).
bool near(juce::Colour a, juce::Colour b, int tolerance = 3);

// The editor's knob: rotary arc 1.1 pi to 2.9 pi, range 0 to 100.
void configureKnob(juce::Slider& slider, double value);
} // namespace LookAndFeelTesting

// A look and feel on a running message manager (shared by every test of this executable).
class LookAndFeelTest : public ::testing::Test
{
protected:
    ZororevaVevuLookAndFeel lookAndFeel;
};
