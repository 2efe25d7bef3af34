/*
 * Styles combo boxes, popup menus, labels and tooltips by passing each call to LookAndFeel_V4. The
 * overrides still meet through the base class, which calls virtual methods such as the font
 * getters on this object, so a change to one can show in what another draws.
 */
#include "LookAndFeel.h"

void ZororevaVevuLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown,
                                           int buttonX, int buttonY, int buttonW, int buttonH,
                                           juce::ComboBox& box)
{
    LookAndFeel_V4::drawComboBox(g, width, height, isButtonDown, buttonX, buttonY, buttonW, buttonH, box);
}

juce::Font ZororevaVevuLookAndFeel::getComboBoxFont(juce::ComboBox& box)
{
    // The base positionComboBoxText asks for this font when it sets up the label, so a new font
    // here also changes the text in the box.
    return LookAndFeel_V4::getComboBoxFont(box);
}

void ZororevaVevuLookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    LookAndFeel_V4::positionComboBoxText(box, label);
}

void ZororevaVevuLookAndFeel::drawPopupMenuBackgroundWithOptions(juce::Graphics& g, int width, int height,
                                                                 const juce::PopupMenu::Options& options)
{
    LookAndFeel_V4::drawPopupMenuBackgroundWithOptions(g, width, height, options);
}

void ZororevaVevuLookAndFeel::drawPopupMenuItemWithOptions(juce::Graphics& g,
                                                           const juce::Rectangle<int>& area,
                                                           bool isHighlighted,
                                                           const juce::PopupMenu::Item& item,
                                                           const juce::PopupMenu::Options& options)
{
    LookAndFeel_V4::drawPopupMenuItemWithOptions(g, area, isHighlighted, item, options);
}

void ZororevaVevuLookAndFeel::drawLabel(juce::Graphics& g, juce::Label& label)
{
    LookAndFeel_V4::drawLabel(g, label);
}

juce::Font ZororevaVevuLookAndFeel::getLabelFont(juce::Label& label)
{
    // The base drawLabel fetches its font through this method.
    return LookAndFeel_V4::getLabelFont(label);
}

juce::Rectangle<int> ZororevaVevuLookAndFeel::getTooltipBounds(const juce::String& tipText,
                                                               juce::Point<int> screenPos,
                                                               juce::Rectangle<int> parentArea)
{
    // The base sizes the tip from its text layout and keeps it inside parentArea. drawTooltip then
    // receives that size, so a different font or margin in one needs the same change in the other.
    return LookAndFeel_V4::getTooltipBounds(tipText, screenPos, parentArea);
}

void ZororevaVevuLookAndFeel::drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height)
{
    LookAndFeel_V4::drawTooltip(g, text, width, height);
}
