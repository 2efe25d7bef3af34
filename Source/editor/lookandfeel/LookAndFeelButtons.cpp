/*
 * Draws the editor's push buttons, toggles and LED, choosing each look by component ID at every
 * paint. The look-and-feel overrides fetch the images and pass them to the LookAndFeelDrawing
 * functions, which pick a strip frame or a still image, or draw plain shapes when the image is
 * invalid. For a text button JUCE calls drawButtonBackground first and drawButtonText after it, so
 * both test the same IDs and must agree on them. The functions keep no state of their own: on and
 * off come from the buttons' toggle states, and the bypass LED reads its state from a sibling
 * power knob.
 */
#include "assets/Assets.h"
#include "base/ComponentIds.h"
#include "base/Palette.h"
#include "editor/lookandfeel/LookAndFeel.h"
#include "editor/lookandfeel/LookAndFeelHelpers.h"

using namespace zoro;
using namespace zoro::LookAndFeelHelpers;

namespace
{
// Matches by prefix, so one test covers the whole row of buttons whatever follows the prefix in
// each ID.
bool isMidiLearnButton(const juce::Component& component)
{
    return component.getComponentID().startsWith(ComponentIds::kMidiLearnButtonPrefix);
}

// The settings panel's display choices look like learn buttons that light up amber when chosen.
bool isSettingChoice(const juce::Component& component)
{
    return component.getComponentID().startsWith(ComponentIds::kSettingChoicePrefix);
}

// Draws one frame of a strip (or the whole still image) stretched into the destination; false
// when there is no image.
bool drawFrameStretched(juce::Graphics& g, const juce::Image& image, int frame,
                        juce::Rectangle<int> destination)
{
    if (!image.isValid())
        return false;

    // The frame index is clamped to the strip, so an index out of range shows the nearest end
    // frame.
    const auto source = filmstripFrameArea(image, frame);
    // JUCE draws images with the context's current opacity, so a translucent colour set earlier
    // would otherwise fade the picture.
    g.setOpacity(1.0f);
    g.drawImage(image, destination.getX(), destination.getY(), destination.getWidth(),
                destination.getHeight(), source.getX(), source.getY(), source.getWidth(), source.getHeight(),
                false);
    return true;
}

// A 40 x 400 strip has 10 frames, so this gives 9; a still or null image counts as one frame and
// gives 0.
int lastFrame(const juce::Image& image)
{
    return filmstripLayout(image).numFrames - 1;
}

void drawPlainToggle(juce::Graphics& g, juce::ToggleButton& button, bool highlighted)
{
    const bool on = button.getToggleState();
    auto face = (on ? kAccentOrange : kPanelInner).withAlpha(static_cast<juce::uint8>(0xFF));

    if (highlighted)
        face = face.brighter(0.08f);

    // The half-pixel inset keeps the 1-pixel outline inside the button: at width 60 the path runs
    // from 0.5 to 59.5 and its stroke covers 0 to 60.
    const auto area =
        clampedRect(0.5f, 0.5f, (float)button.getWidth() - 1.0f, (float)button.getHeight() - 1.0f);
    // The orange "on" fill is only a tint (66 of 255), letting the panel show through, while the
    // "off" fill is nearly opaque (235 of 255).
    g.setColour(withAlphaByte(face, on ? 0x42 : 0xEB));
    g.fillRoundedRectangle(area, 4.0f);
    g.setColour(withAlphaByte(kPanelOutline, 0xA6));
    g.drawRoundedRectangle(area, 4.0f, 1.0f);
}
} // namespace

// Looks through the LED's siblings for the power knob's ID on each call. The LED's own toggle
// state counts only when it has no parent or no toggle button is found under that ID.
bool LookAndFeelDrawing::isBypassLedLit(const juce::ToggleButton& led)
{
    if (auto* parent = led.getParentComponent())
    {
        for (auto* child : parent->getChildren())
        {
            if (child->getComponentID() == ComponentIds::kPowerKnobButton)
            {
                if (auto* power = dynamic_cast<juce::ToggleButton*>(child))
                    return power->getToggleState();

                break;
            }
        }
    }

    return led.getToggleState();
}

void LookAndFeelDrawing::drawBypassLed(juce::Graphics& g, juce::ToggleButton& led, bool highlighted,
                                       const juce::Image& litImage, const juce::Image& darkImage)
{
    const bool lit = isBypassLedLit(led);
    const int wf = juce::jmax(led.getWidth() - 2, 0);
    const int hf = juce::jmax(led.getHeight() - 2, 0);

    // Dark, the LED shrinks to a dot of half its size in the middle of its area.
    const int sw = juce::jmax(wf / 2, 1);
    // At least one pixel, so that a very small LED still leaves a dot when dark.
    const int sh = juce::jmax(hf / 2, 1);
    // Both areas share a centre. For a 22-pixel LED, wf is 20 and sw is 10: lit it spans 1 to 21,
    // dark it starts at 1 + 10 - 5 = 6 and ends at 16.
    const auto area = lit ? juce::Rectangle<int>(1, 1, wf, hf)
                          : juce::Rectangle<int>(1 + wf / 2 - sw / 2, 1 + hf / 2 - sh / 2, sw, sh);

    const bool drawn = lit ? drawFrameStretched(g, litImage, lastFrame(litImage), area)
                           : drawFrameStretched(g, darkImage, 0, area);

    // Without a usable image a dark disc fills the same area, and the lit state adds a red disc
    // 0.7 pixels smaller on each side, which leaves a dark rim.
    if (!drawn)
    {
        const auto f = area.toFloat();
        g.setColour(juce::Colour(0xFF2A2D32u));
        g.fillEllipse(f);
        g.setColour(juce::Colour(0x8C000000u));
        g.drawEllipse(f, 1.0f);

        if (lit)
        {
            g.setColour(juce::Colour(0xFFE33B2Fu));
            g.fillEllipse(
                clampedRect(f.getX() + 0.7f, f.getY() + 0.7f, f.getWidth() - 1.4f, f.getHeight() - 1.4f));
        }
    }

    // The ring is sized from the full LED area, not from the drawn one, so hovering over the dark
    // dot outlines the lit size.
    if (highlighted)
    {
        g.setColour(juce::Colour(0x1AFFFFFFu));
        g.drawEllipse(clampedRect(1.6f, 1.6f, (float)wf - 1.2f, (float)hf - 1.2f), 0.9f);
    }
}

void LookAndFeelDrawing::drawPowerKnob(juce::Graphics& g, juce::ToggleButton& button,
                                       const juce::Image& powerImage)
{
    const auto area =
        clampedRect(0.8f, 0.8f, (float)button.getWidth() - 1.6f, (float)button.getHeight() - 1.6f);

    if (!powerImage.isValid())
    {
        g.setColour(juce::Colour(0xFF22262Cu));
        g.fillEllipse(area);
        g.setColour(juce::Colour(0x99000000u));
        g.drawEllipse(area, 1.0f);
        return;
    }

    const bool on = button.getToggleState();
    const auto strip = filmstripLayout(powerImage);
    // Needed for both image paths below, since either would take over the opacity of whatever was
    // drawn before.
    g.setOpacity(1.0f);

    if (strip.isStrip)
    {
        // Whole-number bounds for the strip frame: a 60-pixel knob gives an area 58.4 wide,
        // rounded to 58 and placed from 1 to 59.
        const juce::Rectangle<int> wholeArea(1, 1, juce::roundToInt(area.getWidth()),
                                             juce::roundToInt(area.getHeight()));
        // The clipped image refers to the strip's own pixels instead of copying them, so taking
        // one at each paint is cheap.
        const auto frame =
            powerImage.getClippedImage(filmstripFrameArea(powerImage, on ? strip.numFrames - 1 : 0));
        // Centred placement keeps the frame square when the button is not, unlike the LED's
        // frames, which are stretched to fill.
        g.drawImage(frame, wholeArea.toFloat(), juce::RectanglePlacement::centred);
        return;
    }

    // A still image shows off by standing upside down.
    auto transform = juce::RectanglePlacement(juce::RectanglePlacement::centred)
                         .getTransformToFit(powerImage.getBounds().toFloat(), area);

    // The half turn is applied after the fit, so its pivot is in button coordinates. The fitted
    // image is centred on that same point and therefore turns in place.
    if (!on)
        transform = transform.rotated(juce::MathConstants<float>::pi, area.getCentreX(), area.getCentreY());

    g.drawImageTransformed(powerImage, transform, false);
}

void LookAndFeelDrawing::drawSettingsIcon(juce::Graphics& g, juce::Button& button, const juce::Drawable* icon)
{
    if (icon == nullptr)
        return;

    // A 2-pixel margin on each side, so a 28-pixel button leaves 24 for the icon, which keeps its
    // proportions and is drawn at 90% opacity.
    icon->drawWithin(
        g, clampedRect(2.0f, 2.0f, (float)button.getWidth() - 4.0f, (float)button.getHeight() - 4.0f),
        juce::RectanglePlacement::centred, 0.9f);
}

// The colour JUCE passes in is ignored; fills come from the palette and the constants here, so
// setting a button's background colour changes nothing.
void ZororevaVevuLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button,
                                                   const juce::Colour&, bool shouldDrawButtonAsHighlighted,
                                                   bool shouldDrawButtonAsDown)
{
    if (button.getComponentID() == ComponentIds::kSettingsButton)
    {
        LookAndFeelDrawing::drawSettingsIcon(g, button, loadSettingsIconDrawable());
        return;
    }

    const float w = (float)button.getWidth();
    const float h = (float)button.getHeight();
    const auto outline = clampedRect(0.5f, 0.5f, w - 1.0f, h - 1.0f);

    if (isMidiLearnButton(button) || isSettingChoice(button))
    {
        // Pressed is tested before highlighted because a button held down is normally under the
        // mouse as well.
        g.setColour(juce::Colour(shouldDrawButtonAsDown          ? 0xFF252B33u
                                 : shouldDrawButtonAsHighlighted ? 0xFF2A3139u
                                                                 : 0xEB1F242Au));
        g.fillRoundedRectangle(outline, 4.0f);

        // The amber goes over the base fill just drawn, so hover and press still show through it.
        // Returning here keeps the grey outline below from covering the amber one.
        if (isSettingChoice(button) && button.getToggleState())
        {
            g.setColour(withAlphaByte(kAccentOrange, 0x42));
            g.fillRoundedRectangle(outline, 4.0f);
            g.setColour(withAlphaByte(kAccentOrange, 0xA6));
            g.drawRoundedRectangle(outline, 4.0f, 1.0f);
            return;
        }
    }
    else
    {
        g.setColour(shouldDrawButtonAsDown          ? kAccentOrange.darker(0.2f)
                    : shouldDrawButtonAsHighlighted ? kAccentOrange.brighter(0.1f)
                                                    : kPanelInner);
        // This fill reaches the button's edges, while the outline drawn over it is inset by half a
        // pixel.
        g.fillRoundedRectangle(0.0f, 0.0f, w, h, 4.0f);
    }

    g.setColour(withAlphaByte(kPanelOutline, 0x99));
    g.drawRoundedRectangle(outline, 4.0f, 1.0f);
}

void ZororevaVevuLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button,
                                             bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The settings button shows only its icon, so any text set on it stays undrawn.
    if (button.getComponentID() == ComponentIds::kSettingsButton)
        return;

    const bool active = shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown;

    // A learn button's colour follows the mouse only; its toggle state plays no part. A chosen setting
    // reads in the label tone.
    if (isSettingChoice(button) && button.getToggleState())
        g.setColour(kLabelTone);
    else if (isMidiLearnButton(button) || isSettingChoice(button))
        g.setColour(
            button.findColour(active ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId));
    else
        g.setColour(active ? kTextMain : kTextSubtle);

    g.setFont(makeBodyMonoFont(10.0f, juce::Font::bold, 0.02f));
    // One line within margins of 4 pixels at the sides and 2 above and below: a 60 x 20 button
    // leaves 52 x 16. JUCE squeezes longer text and then shortens it with an ellipsis.
    g.drawFittedText(button.getButtonText(),
                     {4, 2, juce::jmax(button.getWidth() - 8, 0), juce::jmax(button.getHeight() - 4, 0)},
                     juce::Justification::centred, 1);
}

// The pressed flag is unused, so a toggle changes only with its state and with hovering. A toggle
// with neither ID gets the plain look, which draws no text.
void ZororevaVevuLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button,
                                               bool shouldDrawButtonAsHighlighted, bool)
{
    const auto id = button.getComponentID();

    if (id == ComponentIds::kBypassLedButton)
        LookAndFeelDrawing::drawBypassLed(g, button, shouldDrawButtonAsHighlighted, loadDualLedKnobImage(),
                                          loadRedDotIndicatorKnobImage());
    else if (id == ComponentIds::kPowerKnobButton)
        LookAndFeelDrawing::drawPowerKnob(g, button, loadPowerBypassKnobImage());
    else
        drawPlainToggle(g, button, shouldDrawButtonAsHighlighted);
}
