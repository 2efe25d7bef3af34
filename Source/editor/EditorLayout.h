#pragma once

#include "plugin/Parameters.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <optional>

// Where every control of the editor goes and where its painted layers lie, as pure integer
// arithmetic on the editor's width and height (pixels), so bounds can be checked without drawing.
namespace zoro::EditorLayout
{
// The only size the editor asks for.
inline constexpr int kEditorWidth = 890;
inline constexpr int kEditorHeight = 310;

// The vertical split between the display window and the control band, shared by the layout of the
// controls and the painting of the panel.
struct PanelGeometry
{
    int panelWidth = 0; // between the wood cheeks
    int panelHeight = 0;
    int innerHeight = 0;  // height less the 10-pixel margins above and below
    int screenWidth = 0;  // width of the display window and of the control band
    int screenHeight = 0; // height of the display window
    int bandTop = 0;
    int bandHeight = 0;

    // The gold face between the cheeks.
    juce::Rectangle<int> panel() const { return {24, 0, panelWidth, panelHeight}; }
    // The dark display window at the top.
    juce::Rectangle<int> screen() const { return {38, 10, screenWidth, screenHeight}; }
    // The raised control band below it.
    juce::Rectangle<int> band() const { return {38, bandTop, screenWidth, bandHeight}; }
};

PanelGeometry panelGeometry(int width, int height);

// Front-panel controls; knobs and captions in knob index order (input, compress, punch, crush,
// output, mix).
struct FrontPanelLayout
{
    juce::Rectangle<int> presetBox;
    juce::Rectangle<int> bypassLed;
    juce::Rectangle<int> powerKnob;
    std::array<juce::Rectangle<int>, kNumKnobs> knobs;
    std::array<juce::Rectangle<int>, kNumKnobs> captions;
};

FrontPanelLayout frontPanelLayout(int width, int height);

// The meters in the display window, when the user shows them: the gain reduction in the empty part
// left of the logo, the input and output levels right of it, each column above its knob.
struct MeterLayout
{
    juce::Rectangle<int> gainReduction;
    juce::Rectangle<int> levels;
};

MeterLayout meterLayout(int width, int height);

// The settings icon at the top right, shown in both modes.
juce::Rectangle<int> settingsButtonBounds(int width);

// The MIDI-learn rows of the settings panel, in knob index order: input, compress and punch in the
// left column, crush, output and mix in the right one. The rows do not depend on the width.
struct LearnRowsLayout
{
    std::array<juce::Rectangle<int>, kNumKnobs> labels;
    std::array<juce::Rectangle<int>, kNumKnobs> buttons;
};

LearnRowsLayout learnRowsLayout(int height);

// The display row of the settings panel, below the learn rows under its own heading: the meters
// switch in the left column and the size choice (one button per zoom step) in the right one.
struct DisplayRowLayout
{
    juce::Rectangle<int> heading;
    juce::Rectangle<int> metersLabel;
    juce::Rectangle<int> metersSwitch;
    juce::Rectangle<int> zoomLabel;
    std::array<juce::Rectangle<int>, 4> zoomButtons;
};

DisplayRowLayout displayRowLayout(int height);

// The painted texts of the settings panel.
struct SettingsTextLayout
{
    juce::Rectangle<int> title;
    juce::Rectangle<int> subheading;
    juce::Rectangle<int> hint;
    juce::Rectangle<int> footer;
};

SettingsTextLayout settingsTextLayout(int width, int height);

// The wood cheeks at either side of the panel.
juce::Rectangle<int> leftCheekBounds(int width, int height);
juce::Rectangle<int> rightCheekBounds(int width, int height);

// The update banner, which is also the area that opens the download page when clicked.
juce::Rectangle<int> updateBannerBounds(int width);

// Where the product logo is fitted inside the display window.
juce::Rectangle<float> logoBounds(const PanelGeometry& geometry);

// The maker's mark in the bottom right corner of the control band.
juce::Rectangle<float> brandMarkBounds(int width, int height);

// The x of the groove between the mix and the input knob, or nothing when they touch or overlap.
std::optional<int> grooveX(juce::Rectangle<int> mixKnob, juce::Rectangle<int> inputKnob);
} // namespace zoro::EditorLayout
