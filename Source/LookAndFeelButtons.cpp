/*
 * Draws button backgrounds, button text and toggle buttons in the stock LookAndFeel_V4 style, each
 * override handing its arguments on unchanged.
 */
#include "LookAndFeel.h"

void ZororevaVevuLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button,
                                                   const juce::Colour& backgroundColour,
                                                   bool shouldDrawButtonAsHighlighted,
                                                   bool shouldDrawButtonAsDown)
{
    // The explicit LookAndFeel_V4:: turns off virtual dispatch. Without it the call would land in
    // this same override again and recurse until the stack ran out; the two methods below depend
    // on this too.
    LookAndFeel_V4::drawButtonBackground(g, button, backgroundColour, shouldDrawButtonAsHighlighted,
                                         shouldDrawButtonAsDown);
}

void ZororevaVevuLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button,
                                             bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    LookAndFeel_V4::drawButtonText(g, button, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
}

void ZororevaVevuLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button,
                                               bool shouldDrawButtonAsHighlighted,
                                               bool shouldDrawButtonAsDown)
{
    LookAndFeel_V4::drawToggleButton(g, button, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
}
