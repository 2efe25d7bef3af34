/*
 * Paints the text-bearing controls: combo boxes, popup menu rows and backgrounds, labels and
 * tooltips. Surfaces are built from back to front, with a shadow, a body and usually an outline,
 * so the order of the drawing calls matters. The preset box's component ID is the switch between
 * two looks: drawComboBox gives that box a raised body, and drawLabel gives the text inside it a
 * plain, unengraved style. Labels, menu rows and tooltips share one font helper, while the combo
 * box font follows the height of the box.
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
// Uses the same arguments as getSliderPopupFont, so a knob's value popup matches the labels;
// change both together.
juce::Font bodyTextFont()
{
    return makeBodyMonoFont(12.0f, juce::Font::bold, 0.02f);
}

// The warm dark tone of the preset list, and the slightly cooler one of its window.
juce::Colour menuBase()
{
    // The proportion is the share of the second colour, so 0.6 leaves 40 percent of the panel
    // colour. A change to kPanelInner therefore tints the menus too.
    return kPanelInner.interpolatedWith(juce::Colour(0xFF232117u), 0.6f);
}

juce::Colour popupBase()
{
    // By weight the result is about 21 percent panel colour, 31 percent warm tone and 48 percent
    // cool tone. The window uses this mix, while a highlighted row uses menuBase directly and so
    // stands out as warmer.
    return menuBase().interpolatedWith(juce::Colour(0xFF1A1D22u), 0.48f);
}

// The down-pointing arrow of a combo box, centred on its button area.
juce::Path comboBoxArrow(int buttonX, int buttonY, int buttonW, int buttonH)
{
    // The halves are integer divisions, so the centre falls on whole pixels: a button at (100, 0)
    // of 22 by 25 gives (111, 12), with the flat top from 107 to 115 at y 10 and the tip at y 15.
    // The arrow keeps this size whatever the button's size.
    const float ax = (float)(buttonX + buttonW / 2);
    const float ay = (float)(buttonY + buttonH / 2);
    juce::Path arrow;
    arrow.addTriangle(ax - 4.0f, ay - 2.0f, ax + 4.0f, ay - 2.0f, ax, ay + 3.0f);
    return arrow;
}

// The raised, softly lit preset selector.
void drawPresetBox(juce::Graphics& g, int width, int height, int buttonX, int buttonY, int buttonW,
                   int buttonH, juce::ComboBox& box)
{
    // The box's own background colour sets the tint, and the top and bottom shades, reused for the
    // button face, are derived from it.
    const auto bg =
        box.findColour(juce::ComboBox::backgroundColourId).interpolatedWith(juce::Colour(0xFF1A1D22u), 0.48f);
    const auto top = bg.brighter(0.05f);
    const auto bottom = bg.darker(0.08f);

    g.setColour(juce::Colour(0x1F000000u));
    g.fillRoundedRectangle(clampedRect(0.5f, 0.85f, (float)width - 1.0f, (float)height - 1.0f), 6.0f);

    const auto body = clampedRect(1.5f, 1.5f, (float)width - 3.0f, (float)height - 3.0f);
    fillRoundedRectangleVertically(g, body, 5.2f, top, bottom);
    g.setColour(juce::Colour(0x3D000000u));
    g.drawRoundedRectangle(body, 5.2f, 0.8f);

    // The gloss covers the upper part of the body with 2 pixels free on each side. In a box 30
    // high the body is 27, so the gloss is 0.4 * 27 - 3 = 7.8 high.
    const auto gloss = clampedRect(3.5f, 3.0f, body.getWidth() - 4.0f, 0.4f * body.getHeight() - 3.0f);
    fillRoundedRectangleVertically(g, gloss, 3.5f, juce::Colour(0x14FFFFFFu),
                                   juce::Colours::transparentWhite);

    // The divider and the button face are inset by 2 pixels at top and bottom; a button of 4
    // pixels or less leaves no height, and the divider is skipped.
    const int innerH = juce::jmax(buttonH - 4, 0);

    if (innerH > 0)
    {
        g.setColour(juce::Colour(0x38000000u));
        g.fillRect(buttonX, buttonY + 2, 1, innerH);
    }

    // The face begins 2 pixels right of the button's edge, which leaves the divider and one pixel
    // beside it uncovered.
    const juce::Rectangle<float> face((float)(buttonX + 2), (float)(buttonY + 2),
                                      (float)juce::jmax(buttonW - 4, 0), (float)innerH);
    fillRoundedRectangleVertically(g, face, 4.0f, top.darker(0.03f), bottom.darker(0.06f));
    g.setColour(juce::Colour(0x33000000u));
    g.drawRoundedRectangle(face, 4.0f, 0.45f);

    const auto arrow = comboBoxArrow(buttonX, buttonY, buttonW, buttonH);
    g.setColour(box.findColour(juce::ComboBox::arrowColourId));
    g.fillPath(arrow);
    g.setColour(juce::Colour(0x2E000000u));
    g.strokePath(arrow,
                 juce::PathStrokeType(0.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void drawSimpleComboBox(juce::Graphics& g, int width, int height, int buttonX, int buttonY, int buttonW,
                        int buttonH, juce::ComboBox& box)
{
    // This fill is fixed, so unlike the preset box, the box's background colour has no effect
    // here; only its arrow colour is looked up.
    const juce::Colour fill(0xEB1F242Au);

    g.setColour(juce::Colour(0x2E000000u));
    g.fillRoundedRectangle(clampedRect(0.5f, 1.4f, (float)width - 1.0f, (float)height - 1.0f), 6.0f);

    const auto body = clampedRect(1.5f, 1.5f, (float)width - 3.0f, (float)height - 3.0f);
    g.setColour(fill);
    g.fillRoundedRectangle(body, 5.2f);
    g.setColour(juce::Colour(0x1AFFFFFFu));
    // The light line runs 0.4 pixels inside the body's edge and is drawn before the dark outline.
    // The outline covers its outer part, leaving a thin bright rim within.
    g.drawRoundedRectangle(clampedRect(1.9f, 1.9f, body.getWidth() - 0.8f, body.getHeight() - 0.8f), 4.9f,
                           0.8f);
    g.setColour(juce::Colour(0x8F000000u));
    g.drawRoundedRectangle(body, 5.2f, 1.0f);

    const int innerH = juce::jmax(buttonH - 4, 0);

    if (innerH > 0)
    {
        g.setColour(juce::Colour(0x59000000u));
        g.fillRect(buttonX, buttonY + 2, 1, innerH);
    }

    const juce::Rectangle<float> face((float)(buttonX + 2), (float)(buttonY + 2),
                                      (float)juce::jmax(buttonW - 4, 0), (float)innerH);
    // The fill is about 92 percent opaque and the body already lies beneath, so this second coat
    // brings the button to about 99 percent and makes it slightly more solid than the rest.
    g.setColour(fill);
    g.fillRoundedRectangle(face, 4.0f);
    g.setColour(juce::Colour(0x8C000000u));
    g.drawRoundedRectangle(face, 4.0f, 0.45f);

    g.setColour(box.findColour(juce::ComboBox::arrowColourId));
    g.fillPath(comboBoxArrow(buttonX, buttonY, buttonW, buttonH));
}

// Draws the text three times: shadow one pixel down, highlight one pixel up, then the text itself.
void drawEngravedText(juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                      juce::Justification justification, juce::Colour shadow, juce::Colour highlight,
                      juce::Colour main)
{
    // The three passes share the font set by the caller and an area of the same size, so the
    // glyphs are laid out alike and only the offset differs. The main colour must come last to
    // cover the overlap.
    g.setColour(shadow);
    g.drawFittedText(text, area.translated(0, 1), justification, 1);
    g.setColour(highlight);
    g.drawFittedText(text, area.translated(0, -1), justification, 1);
    g.setColour(main);
    g.drawFittedText(text, area, justification, 1);
}
} // namespace

void ZororevaVevuLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool, int buttonX,
                                           int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    // The component ID alone decides the look, so a preset box given another ID would get the
    // simple style, and its text the engraved one in drawLabel.
    if (box.getComponentID() == ComponentIds::kPresetBox)
        drawPresetBox(g, width, height, buttonX, buttonY, buttonW, buttonH, box);
    else
        drawSimpleComboBox(g, width, height, buttonX, buttonY, buttonW, buttonH, box);
}

juce::Font ZororevaVevuLookAndFeel::getComboBoxFont(juce::ComboBox& box)
{
    // 44 percent of the height, held between 11 and 15: a box 24 high gives 10.56 and so 11, one
    // of 30 gives 13.2, and one of 40 gives 17.6 and so 15.
    return makeBodyMonoFont(juce::jlimit(11.0f, 15.0f, 0.44f * (float)box.getHeight()), juce::Font::bold,
                            0.02f);
}

// The width is raised to at least 22 before 22 is taken off, so it cannot go negative. A 120-pixel
// box gives a label 78 wide, ending at 88; a box of 42 or less gives zero width.
void ZororevaVevuLookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    // 10 pixels of margin on the left, the 22-pixel arrow area on the right.
    label.setBounds(10, 1, juce::jmax(box.getWidth() - 20, 22) - 22, juce::jmax(box.getHeight() - 2, 0));
    label.setFont(getComboBoxFont(box));
    label.setJustificationType(juce::Justification::centredLeft);
}

void ZororevaVevuLookAndFeel::drawPopupMenuBackgroundWithOptions(juce::Graphics& g, int width, int height,
                                                                 const juce::PopupMenu::Options&)
{
    const auto base = popupBase();
    // The window is rectangular and the panel rounded, so this fill supplies the colour of the
    // corners and of the 2-pixel border.
    g.fillAll(base.darker(0.1f));

    g.setColour(juce::Colour(0x24000000u));
    g.fillRoundedRectangle(clampedRect(1.0f, 1.6f, (float)width - 2.0f, (float)height - 2.0f), 6.0f);

    const auto panel = clampedRect(2.0f, 2.0f, (float)width - 4.0f, (float)height - 4.0f);
    fillRoundedRectangleVertically(g, panel, 4.8f, base.brighter(0.05f), base.darker(0.08f));
    g.setColour(juce::Colour(0x3D000000u));
    g.drawRoundedRectangle(panel, 4.8f, 0.8f);
}

void ZororevaVevuLookAndFeel::drawPopupMenuItemWithOptions(juce::Graphics& g,
                                                           const juce::Rectangle<int>& area,
                                                           bool isHighlighted,
                                                           const juce::PopupMenu::Item& item,
                                                           const juce::PopupMenu::Options&)
{
    const int x = area.getX();
    const int y = area.getY();
    const int w = area.getWidth();
    const int h = area.getHeight();

    if (item.isSeparator)
    {
        // True only when the row is wider than 16 pixels, which keeps the width passed to fillRect
        // at 1 or more.
        if (x + 8 < x + w - 8)
        {
            g.setColour(juce::Colour(0x57626874u));
            g.fillRect(x + 8, y + h / 2, w - 16, 1);
        }

        return;
    }

    // A disabled item gets no highlight under the mouse, so it does not look selectable. The
    // highlight is translucent and lets the panel's gradient show through.
    if (isHighlighted && item.isEnabled)
    {
        const auto base = menuBase();
        fillRoundedRectangleVertically(
            g, clampedRect((float)(x + 4), (float)(y + 2), (float)(w - 8), (float)(h - 4)), 4.0f,
            withAlphaByte(base.brighter(0.1f), 0x52), withAlphaByte(base.darker(0.16f), 0x42));
    }

    if (item.isTicked)
    {
        // The check mark spans 5 to 13.5 pixels from the row's left edge, inside the 18-pixel
        // gutter. In a row 24 high it runs from height 12 down to 15 and up to 8.5.
        const float cy = (float)(y + h / 2);
        juce::Path tick;
        tick.startNewSubPath((float)x + 5.0f, cy);
        tick.lineTo((float)x + 8.0f, cy + 3.0f);
        tick.lineTo((float)x + 13.5f, cy - 3.5f);
        g.setColour(juce::Colour(item.isEnabled ? 0xFAF1C67Cu : 0x73F1C67Cu));
        g.strokePath(tick,
                     juce::PathStrokeType(1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // The text keeps the check mark's gutter whether or not the item is ticked.
    const int gutter = juce::jmin(w, 18);
    g.setFont(bodyTextFont());
    g.setColour(juce::Colour(item.isEnabled ? 0xFFECE4D5u : 0xFF8F95A0u));
    // A row 200 wide gives text from 22 to 196, leaving 4 pixels at the right. Longer text ends in
    // an ellipsis, and rows of 26 pixels or less get zero width.
    g.drawText(item.text,
               juce::Rectangle<int>(x + gutter + 4, y, juce::jmax(w - 8 - gutter, 0), juce::jmax(h, 0)),
               juce::Justification::centredLeft, true);
}

void ZororevaVevuLookAndFeel::drawLabel(juce::Graphics& g, juce::Label& label)
{
    const auto text = label.getText();

    if (label.getWidth() < 1 || label.getHeight() < 1 || text.isEmpty())
        return;

    const bool enabled = label.isEnabled();
    const auto base = label.findColour(juce::Label::textColourId);
    // Disabling scales the colour's own alpha, so an opaque 255 becomes 115. The knob-label and
    // preset-box styles use this value; the last style has a fixed alpha.
    const int alpha = juce::jmin(juce::roundToInt((float)base.getAlpha() * (enabled ? 1.0f : 0.45f)), 255);
    const auto justification = label.getJustificationType();
    const auto area = label.getLocalBounds();

    // The font is set once for every branch below, and drawEngravedText relies on it.
    g.setFont(bodyTextFont());

    // The text colour acts as the style key and must match exactly, alpha included. This test
    // comes before the parent test, so a label of this colour is engraved even inside the preset
    // box.
    if (base == kKnobLabelDark)
    {
        // This factor comes on top of alpha: an opaque colour ends at 235 when enabled, and at 115
        // * 0.55, about 63, when disabled.
        const float mainScale = enabled ? 0.92f : 0.55f;
        drawEngravedText(g, text, area, justification, juce::Colour(enabled ? 0x66000000u : 0x3D000000u),
                         juce::Colour(enabled ? 0x1FFFFFFFu : 0x0FFFFFFFu),
                         withAlphaByte(base.darker(0.72f), juce::roundToInt((float)alpha * mainScale)));
    }
    else if (auto* parent = label.getParentComponent();
             parent != nullptr && parent->getComponentID() == ComponentIds::kPresetBox)
    {
        g.setColour(withAlphaByte(base, alpha));
        g.drawFittedText(text, area, justification, 1);
    }
    else
    {
        drawEngravedText(g, text, area, justification, juce::Colour(0x70000000u), juce::Colour(0x1CFFFFFFu),
                         withAlphaByte(base.darker(0.4f), 0xDB));
    }
}

juce::Font ZororevaVevuLookAndFeel::getLabelFont(juce::Label&)
{
    return bodyTextFont();
}

juce::Rectangle<int> ZororevaVevuLookAndFeel::getTooltipBounds(const juce::String& tipText,
                                                               juce::Point<int> screenPos,
                                                               juce::Rectangle<int> parentArea)
{
    const bool hasArea = parentArea.getWidth() >= 1 && parentArea.getHeight() >= 1;

    // The framework sizes the tip to its text (and shrinks it to the area); without an area it is
    // measured in an unbounded one so that it keeps its natural size.
    const auto sized = LookAndFeel_V2::getTooltipBounds(
        tipText, screenPos,
        hasArea ? parentArea : juce::Rectangle<int>(-(1 << 24), -(1 << 24), 1 << 25, 1 << 25));
    // Only the size of the framework's result is kept. The position is set anew, 4 pixels right of
    // and 3 below the given point.
    juce::Rectangle<int> tip(screenPos.x + 4, screenPos.y + 3, sized.getWidth(), sized.getHeight());

    if (hasArea)
    {
        // The jmin pulls the tip back from the far edge, then the jmax has the last word, so a tip
        // too large for the area keeps its left and top edges visible. In an area from 0 to 800, a
        // tip 200 wide at 704 moves to 600.
        tip.setX(
            juce::jmax(parentArea.getX(), juce::jmin(tip.getX(), parentArea.getRight() - tip.getWidth())));
        tip.setY(
            juce::jmax(parentArea.getY(), juce::jmin(tip.getY(), parentArea.getBottom() - tip.getHeight())));
    }

    return tip;
}

void ZororevaVevuLookAndFeel::drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height)
{
    // One pixel less than the component, so that with the 0.5 offset the body keeps half a pixel
    // free on each side for smooth edges.
    const float sw = (float)juce::jmax(width - 1, 0);
    const float sh = (float)juce::jmax(height - 1, 0);

    g.setColour(juce::Colour(0x42000000u));
    // The same shape as the body but one pixel lower, so mainly a thin rim shows at the bottom.
    g.fillRoundedRectangle(0.5f, 1.5f, sw, sh, 5.0f);
    g.setColour(juce::Colour(0xFA2F3338u));
    g.fillRoundedRectangle(0.5f, 0.5f, sw, sh, 5.0f);

    g.setFont(bodyTextFont());
    g.setColour(juce::Colour(0xFFD8C39Au));
    // The framework measured the tip with its own font, not this one, so the text is fitted, on at
    // most two lines, instead of being assumed to fit. A 120 by 30 tip leaves it an area of 105 by
    // 23.
    g.drawFittedText(
        text,
        {8, 4, juce::roundToInt(juce::jmax(sw - 14.0f, 0.0f)), juce::roundToInt(juce::jmax(sh - 6.0f, 0.0f))},
        juce::Justification::centred, 2);
}
