#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ZororevaVevuAudioProcessor;

// The compressor's gain reduction as an amber bar on a printed 0 to 36 dB scale, growing to the right,
// with the reading in dB and a marker that holds the deepest recent reduction for 1.5 s. The scale
// runs with the square root of the reduction, so the first few dB, where most mixing happens, take
// the most room and a heavy squash still fits. It polls the processor's one published atomic from its
// own 16 ms timer while it is shown, attacking fast and falling slowly enough to read, and repaints
// only when what it shows has moved. Message thread only.
class GainReductionMeterComponent : public juce::Component, public juce::Timer
{
public:
    explicit GainReductionMeterComponent(ZororevaVevuAudioProcessor& processor);
    ~GainReductionMeterComponent() override;

    void paint(juce::Graphics& g) override;
    void visibilityChanged() override;
    void timerCallback() override;

    // The full scale of the bar, dB.
    static constexpr float kFullScaleDb = 36.0f;
    static constexpr int kTickIntervalMs = 16;
    // Ticks the peak marker stays put: about 1.5 s.
    static constexpr int kPeakHoldTicks = 94;

    // The reductions drawn by paint, dB.
    float getDisplayedReduction() const { return displayedReduction; }
    float getPeakReduction() const { return peakReduction; }

    // One tick of the display towards a new reading: a deeper reduction closes 76 % of the distance
    // (fast), a shallower one 8 % (a fall with a time constant of about 0.2 s).
    static float smoothedReduction(float displayed, float target);

    // Where the parts of a meter of the given size lie, in component pixels.
    struct Layout
    {
        juce::Rectangle<int> title;   // "GAIN REDUCTION" at the left, the reading at the right
        juce::Rectangle<float> track; // the recess the bar fills from its left edge
        juce::Rectangle<float> scale; // tick marks and their numbers under the track
    };
    static Layout layoutFor(int width, int height);

    // The x at which a reduction ends on the track (square-root scale), clamped to the scale, and the
    // reduction that ends at an x.
    static float xForReduction(juce::Rectangle<float> track, float reductionDb);
    static float reductionForX(juce::Rectangle<float> track, float x);

private:
    ZororevaVevuAudioProcessor& audioProcessor;
    float displayedReduction = 0.0f;
    float peakReduction = 0.0f;
    int peakTicksLeft = 0;
    bool repaintPending = false; // moved while the window was minimised

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(GainReductionMeterComponent)
};
