#include "editor/GainReductionMeterComponent.h"

#include "assets/Assets.h"
#include "base/Palette.h"
#include "plugin/PluginProcessor.h"

#include <array>
#include <cmath>

using namespace zoro;

namespace
{
// Printed in the display window's label tone, as the logo is.
const juce::Colour kScaleText = kLabelTone.withAlpha(static_cast<juce::uint8>(0xb0));
const juce::Colour kScaleTick = kLabelTone.withAlpha(static_cast<juce::uint8>(0x80));
const juce::Colour kTitleText = kLabelTone.withAlpha(static_cast<juce::uint8>(0xe6));
const juce::Colour kTrack{0xff060708u};
const juce::Colour kBarLow{0xffb8652au};
const juce::Colour kBarHigh{0xffffb347u};
const juce::Colour kPeakMarker{0xfff1ecdfu};

// The numbers printed under the track, dB.
constexpr std::array<int, 10> kScaleMarks{{0, 1, 2, 3, 6, 9, 12, 18, 24, 36}};

// The reading as it is printed, one decimal.
juce::String readingText(float reductionDb)
{
    return juce::String(reductionDb, 1) + " dB";
}

// The printed reading in tenths of a dB, to tell whether it changed without making the text.
int readingTenths(float reductionDb)
{
    return juce::roundToInt(reductionDb * 10.0f);
}
} // namespace

GainReductionMeterComponent::GainReductionMeterComponent(ZororevaVevuAudioProcessor& processor)
    : audioProcessor(processor)
{
    setInterceptsMouseClicks(false, false);
}

GainReductionMeterComponent::~GainReductionMeterComponent()
{
    stopTimer();
}

void GainReductionMeterComponent::visibilityChanged()
{
    // Hidden, it neither polls nor repaints.
    if (isVisible())
        startTimer(kTickIntervalMs);
    else
        stopTimer();
}

float GainReductionMeterComponent::smoothedReduction(float displayed, float target)
{
    const auto coefficient = target > displayed ? 0.76f : 0.08f;
    return displayed + coefficient * (target - displayed);
}

void GainReductionMeterComponent::timerCallback()
{
    const auto target = juce::jlimit(0.0f, 100.0f, audioProcessor.getGainReduction());
    const auto previousDisplayed = displayedReduction;
    const auto previousPeak = peakReduction;

    displayedReduction = smoothedReduction(displayedReduction, target);

    // The marker holds the deepest reading, then falls with the bar.
    if (displayedReduction >= peakReduction)
    {
        peakReduction = displayedReduction;
        peakTicksLeft = kPeakHoldTicks;
    }
    else if (peakTicksLeft > 0)
    {
        --peakTicksLeft;
    }
    else
    {
        peakReduction = smoothedReduction(peakReduction, displayedReduction);
    }

    // A still reading costs no repaint: only a move of a tenth of a pixel or a new printed value.
    const auto track = layoutFor(getWidth(), getHeight()).track;
    const auto moved = [&](float before, float after)
    { return std::abs(xForReduction(track, before) - xForReduction(track, after)) > 0.1f; };

    repaintPending = repaintPending || moved(previousDisplayed, displayedReduction) ||
                     moved(previousPeak, peakReduction) ||
                     readingTenths(previousDisplayed) != readingTenths(displayedReduction);

    if (repaintPending && isShowing())
    {
        repaintPending = false;
        repaint();
    }
}

GainReductionMeterComponent::Layout GainReductionMeterComponent::layoutFor(int width, int height)
{
    // Title 12 pixels, a gap of 6, a 16-pixel track, then the scale; the track is inset so that the
    // numbers under its two ends stay inside the component.
    const auto w = static_cast<float>(std::max(0, width));
    const auto h = static_cast<float>(std::max(0, height));
    const auto inset = std::min(w / 2.0f, 8.0f);

    Layout layout;
    layout.title = {0, 0, std::max(0, width), std::min(std::max(0, height), 12)};
    layout.track = {inset, std::min(h, 18.0f), std::max(0.0f, w - 2.0f * inset),
                    std::min(16.0f, std::max(0.0f, h - 18.0f))};
    layout.scale = {layout.track.getX(), layout.track.getBottom(), layout.track.getWidth(),
                    std::max(0.0f, h - layout.track.getBottom())};
    return layout;
}

float GainReductionMeterComponent::xForReduction(juce::Rectangle<float> track, float reductionDb)
{
    const auto fraction = juce::jlimit(0.0f, 1.0f, reductionDb / kFullScaleDb);
    return track.getX() + track.getWidth() * (std::isnan(fraction) ? 0.0f : std::sqrt(fraction));
}

float GainReductionMeterComponent::reductionForX(juce::Rectangle<float> track, float x)
{
    const auto position =
        track.getWidth() > 0.0f ? juce::jlimit(0.0f, 1.0f, (x - track.getX()) / track.getWidth()) : 0.0f;
    return position * position * kFullScaleDb;
}

void GainReductionMeterComponent::paint(juce::Graphics& g)
{
    const auto layout = layoutFor(getWidth(), getHeight());
    const auto track = layout.track;

    g.setFont(makeBodyMonoFont(8.8f, juce::Font::bold, 0.08f));
    g.setColour(kTitleText);
    g.drawText("GAIN REDUCTION", layout.title.withTrimmedLeft(juce::roundToInt(track.getX())),
               juce::Justification::centredLeft, false);
    g.drawText(
        readingText(displayedReduction),
        layout.title.withTrimmedRight(juce::roundToInt(static_cast<float>(getWidth()) - track.getRight())),
        juce::Justification::centredRight, false);

    // The recess, a faint lip of light under it, and the bar lit from the left.
    g.setColour(juce::Colour(0x14ffffffu));
    g.drawRoundedRectangle(track.translated(0.0f, 0.6f).expanded(0.5f), 2.5f, 0.8f);
    g.setColour(kTrack);
    g.fillRoundedRectangle(track, 2.0f);

    // The marker behind the bar, so the bar's tip is never hidden: level with it, its right half shows.
    if (peakReduction > 0.05f)
    {
        g.setColour(kPeakMarker);
        g.fillRect(juce::Rectangle<float>(xForReduction(track, peakReduction) - 1.0f, track.getY() + 1.0f,
                                          2.0f, std::max(0.0f, track.getHeight() - 2.0f)));
    }

    const auto barEnd = xForReduction(track, displayedReduction);
    if (barEnd - track.getX() > 0.05f)
    {
        const auto bar = track.reduced(0.0f, 2.0f).withRight(barEnd);
        g.setGradientFill(
            juce::ColourGradient(kBarLow, track.getX(), 0.0f, kBarHigh, track.getRight(), 0.0f, false));
        g.fillRect(bar);
    }

    // Ticks and their numbers under the track.
    const auto scale = layout.scale;
    g.setFont(makeBodyMonoFont(8.0f, juce::Font::plain, 0.0f));

    for (const auto db : kScaleMarks)
    {
        const auto x = xForReduction(track, static_cast<float>(db));
        g.setColour(kScaleTick);
        g.fillRect(juce::Rectangle<float>(x - 0.5f, scale.getY() + 2.0f, 1.0f, 4.0f));
        g.setColour(kScaleText);
        g.drawText(juce::String(db), juce::Rectangle<float>(x - 10.0f, scale.getY() + 6.0f, 20.0f, 10.0f),
                   juce::Justification::centred, false);
    }
}
