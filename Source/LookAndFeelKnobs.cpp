/*
 * Leaves the knob drawing and popup font to LookAndFeel_V4 and decides only where a slider's value
 * popup may open.
 */
#include "LookAndFeel.h"

void ZororevaVevuLookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height,
                                               float sliderPosProportional, float rotaryStartAngle,
                                               float rotaryEndAngle, juce::Slider& slider)
{
    LookAndFeel_V4::drawRotarySlider(g, x, y, width, height, sliderPosProportional, rotaryStartAngle,
                                     rotaryEndAngle, slider);
}

juce::Font ZororevaVevuLookAndFeel::getSliderPopupFont(juce::Slider& slider)
{
    return LookAndFeel_V4::getSliderPopupFont(slider);
}

int ZororevaVevuLookAndFeel::getSliderPopupPlacement(juce::Slider&)
{
    // The flags combine as a bit mask; left and right are absent, so the bubble opens over or
    // under the slider.
    return juce::BubbleComponent::above | juce::BubbleComponent::below;
}
