#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The product's look and feel: the editor installs one on itself and every child. It draws each
// control by its component ID (ComponentIds.h); everything else is LookAndFeel_V4's dark scheme.
// Knobs are drawn in LookAndFeelKnobs.cpp, buttons, switches and LEDs in LookAndFeelButtons.cpp,
// the preset box, menus, labels and tooltips in LookAndFeelText.cpp.
class ZororevaVevuLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ZororevaVevuLookAndFeel() = default;
    ~ZororevaVevuLookAndFeel() override = default;

    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText(juce::Graphics& g, juce::TextButton& button, bool shouldDrawButtonAsHighlighted,
                        bool shouldDrawButtonAsDown) override;
    void drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool shouldDrawButtonAsHighlighted,
                          bool shouldDrawButtonAsDown) override;

    void drawPopupMenuBackgroundWithOptions(juce::Graphics& g, int width, int height,
                                            const juce::PopupMenu::Options& options) override;
    void drawPopupMenuItemWithOptions(juce::Graphics& g, const juce::Rectangle<int>& area, bool isHighlighted,
                                      const juce::PopupMenu::Item& item,
                                      const juce::PopupMenu::Options& options) override;

    void drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                      int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont(juce::ComboBox& box) override;
    void positionComboBoxText(juce::ComboBox& box, juce::Label& label) override;

    void drawLabel(juce::Graphics& g, juce::Label& label) override;
    juce::Font getLabelFont(juce::Label& label) override;

    void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                          float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
    juce::Font getSliderPopupFont(juce::Slider& slider) override;
    int getSliderPopupPlacement(juce::Slider& slider) override;

    juce::Rectangle<int> getTooltipBounds(const juce::String& tipText, juce::Point<int> screenPos,
                                          juce::Rectangle<int> parentArea) override;
    void drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZororevaVevuLookAndFeel)
};

// The drawing behind the overrides that use images, with the images passed in: the overrides
// call these with the cached assets, tools and tests with images of their own. A null image
// draws the vector fallback.
namespace zoro::LookAndFeelDrawing
{
// A rotary knob in the slider's bounds. Mapped faces (the six product knobs) never show the first
// and last frame of a strip of three or more; other faces use every frame and get a pointer.
void drawRotaryKnob(juce::Graphics& g, juce::Rectangle<int> bounds, float sliderPosProportional,
                    juce::Slider& slider, const juce::Image& faceImage, bool mapped);

// Whether the bypass LED shows lit: the power knob's state when a power knob is its sibling.
bool isBypassLedLit(const juce::ToggleButton& led);

// The bypass LED: the last frame of the lit image or the first frame of the dark image.
void drawBypassLed(juce::Graphics& g, juce::ToggleButton& led, bool highlighted, const juce::Image& litImage,
                   const juce::Image& darkImage);

// The power knob: the last frame when on, the first when off; a still image turns upside down
// when off.
void drawPowerKnob(juce::Graphics& g, juce::ToggleButton& button, const juce::Image& powerImage);

// The settings button's icon; nothing without one.
void drawSettingsIcon(juce::Graphics& g, juce::Button& button, const juce::Drawable* icon);
} // namespace zoro::LookAndFeelDrawing
