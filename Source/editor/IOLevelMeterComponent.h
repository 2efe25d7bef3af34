#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class ZororevaVevuAudioProcessor;

// Two labelled columns, "IN" and "OUT", each of two thin bars filling from the bottom with the
// processor's smoothed input and output peak levels.
class IOLevelMeterComponent : public juce::Component, public juce::Timer
{
public:
    explicit IOLevelMeterComponent(ZororevaVevuAudioProcessor& processor);
    ~IOLevelMeterComponent() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // The smoothed levels drawn by paint (linear, 1.0 fills a bar).
    float getDisplayedInputLevel() const { return displayedInputLevel; }
    float getDisplayedOutputLevel() const { return displayedOutputLevel; }

    // One 16 ms step of the display towards a new target: a rising level closes 76 % of the
    // remaining distance, a falling level 42 %.
    static float smoothedLevel(float displayed, float target);

    // Where one column and its parts lie, in component pixels.
    struct ColumnLayout
    {
        juce::Rectangle<float> area;
        juce::Rectangle<float> firstBar;
        juce::Rectangle<float> secondBar;
        juce::Rectangle<int> labelStrip;
    };

    // The "IN" and "OUT" columns of a meter of the given size.
    static std::array<ColumnLayout, 2> columnLayout(float width, float height);

private:
    static ColumnLayout layoutColumn(juce::Rectangle<float> area);
    static void drawBar(juce::Graphics& g, juce::Rectangle<float> bar, float level);
    static void drawColumn(juce::Graphics& g, const ColumnLayout& column, float level,
                           const juce::String& label);

    ZororevaVevuAudioProcessor& audioProcessor;
    float displayedInputLevel = 0.0f;
    float displayedOutputLevel = 0.0f;
    bool repaintPending = false; // moved while the window was minimised

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(IOLevelMeterComponent)
};
