/*
 * Composes one picture from the live editor and the loaded strips. The editor snapshot fills the
 * top, and two rows of sample frames follow, each row placed by a running x that drawFrames
 * advances and returns.
 */
#include "ContactSheet.h"

#include "assets/Assets.h"
#include "plugin/PluginProcessor.h"

using namespace zoro;

namespace
{
constexpr int kPanelWidth = 890, kPanelHeight = 310;
constexpr int kGap = 8;

int frameCount(const juce::Image& strip)
{
    // Frames are square, so height over width counts them; a null image gives 0.
    return strip.getWidth() > 0 ? juce::jmax(1, strip.getHeight() / strip.getWidth()) : 0;
}

// Draws frames of a strip at their own size, left to right from x; returns the x after the last.
int drawFrames(juce::Graphics& g, const juce::Image& strip, std::initializer_list<float> positions, int x,
               int y)
{
    if (!strip.isValid())
        return x;

    const auto side = strip.getWidth();
    for (const auto position : positions)
    {
        // On a 101-frame strip 0.01 picks frame 1 and 0.99 picks frame 99, next to the end frames
        // 0 and 100.
        const auto frame = juce::roundToInt(position * static_cast<float>(frameCount(strip) - 1));
        g.drawImage(strip, x, y, side, side, 0, frame * side, side, side);
        x += side + kGap;
    }
    return x;
}

juce::Image snapshotEditor()
{
    ZororevaVevuAudioProcessor processor;
    // Declared after the processor so that it is destroyed first, while its processor still
    // exists.
    const std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
    return editor->createComponentSnapshot(editor->getLocalBounds());
}
} // namespace

juce::Image makeContactSheet()
{
    const auto big = loadBigMappedKnobImage();
    const auto moogish = loadMoogishKnobImage();
    // The floor of 64 keeps the rows open when neither knob image loads.
    const auto rowHeight = juce::jmax(big.getWidth(), moogish.getWidth(), 64) + kGap;

    juce::Image sheet(juce::Image::ARGB, kPanelWidth, kPanelHeight + 2 * rowHeight + kGap, true);
    juce::Graphics g(sheet);
    g.fillAll(juce::Colour(0xff808080));
    g.drawImageAt(snapshotEditor(), 0, 0);

    auto y = kPanelHeight + kGap;
    drawFrames(g, big, {0.0f, 0.01f, 0.25f, 0.5f, 0.75f, 0.99f, 1.0f}, kGap, y);

    y += rowHeight;
    auto x = drawFrames(g, moogish, {0.0f, 0.5f, 1.0f}, kGap, y);
    for (const auto& strip :
         {loadRedDotIndicatorKnobImage(), loadDualLedKnobImage(), loadPowerBypassKnobImage()})
        x = drawFrames(g, strip, {0.0f, 1.0f}, x, y);
    return sheet;
}
