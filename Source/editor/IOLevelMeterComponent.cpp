/*
 * Shows the processor's input and output levels as two columns of bars. A 16 ms timer reads both
 * levels, moves the displayed values towards them and marks a repaint as pending; paint then
 * derives the columns from the current size and draws the displayed values, not the processor's
 * own. The pending flag outlives ticks during which the component is not showing, so a change made
 * meanwhile is drawn on the first tick after it shows again.
 */
#include "editor/IOLevelMeterComponent.h"

#include "assets/Assets.h"
#include "plugin/PluginProcessor.h"

using namespace zoro;

IOLevelMeterComponent::IOLevelMeterComponent(ZororevaVevuAudioProcessor& processor)
    : audioProcessor(processor)
{
    // Runs from construction to destruction, shown or hidden, so the displayed levels are current
    // when the meter appears.
    startTimer(16);
}

IOLevelMeterComponent::~IOLevelMeterComponent()
{
    stopTimer();
}

// From 0 towards 1 the steps give 0.76, then 0.9424; from 1 towards 0 they give 0.58, then 0.3364.
// At the target the difference is zero and the value stays put.
float IOLevelMeterComponent::smoothedLevel(float displayed, float target)
{
    const auto coefficient = target > displayed ? 0.76f : 0.42f;
    return displayed + coefficient * (target - displayed);
}

void IOLevelMeterComponent::timerCallback()
{
    const auto previousInput = displayedInputLevel;
    const auto previousOutput = displayedOutputLevel;
    displayedInputLevel = smoothedLevel(displayedInputLevel, audioProcessor.getInputLevel());
    displayedOutputLevel = smoothedLevel(displayedOutputLevel, audioProcessor.getOutputLevel());

    // Still levels cost no repaint, and nothing is painted while the window is minimised: what moved
    // meanwhile is painted once it shows again.
    repaintPending =
        repaintPending || displayedInputLevel != previousInput || displayedOutputLevel != previousOutput;

    if (repaintPending && isShowing())
    {
        repaintPending = false;
        repaint();
    }
}

// Nothing to place: paint works the layout out afresh from the current size.
void IOLevelMeterComponent::resized() {}

IOLevelMeterComponent::ColumnLayout IOLevelMeterComponent::layoutColumn(juce::Rectangle<float> area)
{
    // Bars inset 8 pixels at each side with an 8-pixel gap between them, the label strip below.
    const auto labelHeight = std::min(area.getHeight(), 16.0f);
    const auto barsHeight = std::max(0.0f, area.getHeight() - labelHeight);
    const auto barsWidth = std::max(0.0f, area.getWidth() - 16.0f);
    const auto barsX = area.getX() + 8.0f;
    // An area 60 wide leaves 44 for the bars: 18 for the first, a gap of 8, and the remaining 18
    // for the second.
    const auto firstWidth = std::min(barsWidth, (barsWidth - 8.0f) * 0.5f);
    const auto barGap = std::min(barsWidth - firstWidth, 8.0f);
    const auto secondWidth = barsWidth - firstWidth - barGap;

    ColumnLayout column;
    column.area = area;
    column.firstBar = {barsX, area.getY(), firstWidth, barsHeight};
    column.secondBar = {barsX + firstWidth + barGap, area.getY(), secondWidth, barsHeight};
    column.labelStrip = {juce::roundToInt(area.getX()), juce::roundToInt(area.getBottom() - labelHeight),
                         juce::roundToInt(area.getWidth()), juce::roundToInt(labelHeight)};
    return column;
}

std::array<IOLevelMeterComponent::ColumnLayout, 2> IOLevelMeterComponent::columnLayout(float width,
                                                                                       float height)
{
    const auto innerWidth = std::max(0.0f, width - 4.0f);
    const auto innerHeight = std::max(0.0f, height - 12.0f);
    const auto leftWidth = std::min(innerWidth, (innerWidth - 16.0f) * 0.5f);
    const auto gap = std::min(innerWidth - leftWidth, 16.0f);

    // A width of 140 gives an innerWidth of 136 and two columns 60 wide, at x 2 and x 78.
    return {layoutColumn({2.0f, 6.0f, leftWidth, innerHeight}),
            layoutColumn({2.0f + leftWidth + gap, 6.0f, innerWidth - leftWidth - gap, innerHeight})};
}

void IOLevelMeterComponent::drawBar(juce::Graphics& g, juce::Rectangle<float> bar, float level)
{
    g.setColour(juce::Colour(0xff060708));
    g.fillRoundedRectangle(bar, 1.5f);

    const auto fill = std::min(bar.getHeight(), bar.getHeight() * juce::jlimit(0.0f, 1.0f, level));
    // A zero level, or a bar without height, leaves just the dark recess.
    if (!(fill > 0.0f))
        return;

    // Orange-red at the bottom of the bar to deep red at the top of the filled part.
    const auto top = bar.getBottom() - fill;
    const auto centreX = bar.getCentreX();
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xffff4020), centreX, bar.getBottom(),
                                           juce::Colour(0xffb01008), centreX, top, false));
    g.fillRoundedRectangle(bar.withTop(top), 1.4f);
}

void IOLevelMeterComponent::drawColumn(juce::Graphics& g, const ColumnLayout& column, float level,
                                       const juce::String& label)
{
    drawBar(g, column.firstBar, level);
    // Both bars show the same level, not two channels: 0.5 fills the first to 0.5 and the second
    // to 0.48.
    drawBar(g, column.secondBar, juce::jlimit(0.0f, 1.0f, level * 0.96f));

    g.setColour(juce::Colour(0xfff1ecdf));
    g.setFont(makeBodyMonoFont(8.8f, juce::Font::bold, 0.01f));
    g.drawText(label, column.labelStrip, juce::Justification::centred, false);
}

void IOLevelMeterComponent::paint(juce::Graphics& g)
{
    const auto columns = columnLayout(static_cast<float>(getWidth()), static_cast<float>(getHeight()));
    drawColumn(g, columns[0], displayedInputLevel, "IN");
    drawColumn(g, columns[1], displayedOutputLevel, "OUT");
}
