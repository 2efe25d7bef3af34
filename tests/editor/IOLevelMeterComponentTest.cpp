/*
 * Tests a level meter at three depths: the smoothing step as plain arithmetic, the column geometry
 * at one fixed size, and the pixels painted after a processor has handled a block. The painting
 * tests go through the fixture's paint(), which feeds a constant level, ticks the meter by hand
 * and returns the image. It also stores the smoothed input level in displayedInput, so that field
 * means something only after paint() has run.
 */
#include "editor/IOLevelMeterComponent.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
using RectF = juce::Rectangle<float>;

TEST(LevelMeter, RisesFastAndFallsSlower)
{
    struct Step
    {
        float displayed, target, expected;
    };

    // A rise covers 76 % of the gap and a fall 42 %: 0 towards 0.5 gives 0.38, and 0.5 towards 0
    // gives 0.29. A target of 2 gives 1.52, so the step does not clamp to full scale.
    for (const auto& step : {Step{0.0f, 0.5f, 0.38f}, Step{0.38f, 0.5f, 0.4712f}, Step{0.5f, 0.0f, 0.29f},
                             Step{0.29f, 0.0f, 0.1682f}, Step{0.3f, 0.3f, 0.3f}, Step{0.0f, 2.0f, 1.52f}})
        EXPECT_NEAR(IOLevelMeterComponent::smoothedLevel(step.displayed, step.target), step.expected, 1.0e-6f)
            << step.displayed << " towards " << step.target;
}

TEST(LevelMeter, ColumnsOfA100By200Meter)
{
    const auto columns = IOLevelMeterComponent::columnLayout(100.0f, 200.0f);

    // Each 40-pixel column is five equal parts of 8: margin, bar, gap, bar, margin. Of its 188
    // pixels of height the label takes the last 16, leaving 172 for the bars.
    EXPECT_EQ(columns[0].area, RectF(2.0f, 6.0f, 40.0f, 188.0f));
    EXPECT_EQ(columns[0].firstBar, RectF(10.0f, 6.0f, 8.0f, 172.0f));
    EXPECT_EQ(columns[0].secondBar, RectF(26.0f, 6.0f, 8.0f, 172.0f));
    EXPECT_EQ(columns[0].labelStrip, juce::Rectangle<int>(2, 178, 40, 16));
    EXPECT_EQ(columns[1].area, RectF(58.0f, 6.0f, 40.0f, 188.0f));
    EXPECT_EQ(columns[1].firstBar, RectF(66.0f, 6.0f, 8.0f, 172.0f));
}

class LevelMeterPainting : public ::testing::Test
{
protected:
    juce::Image paint(float level)
    {
        ZororevaVevuAudioProcessor processor;
        processor.setPlayConfigDetails(2, 2, 48000.0, 256);
        processor.prepareToPlay(48000.0, 256);

        // A block at the level, so the meter's next tick has something to rise towards.
        juce::AudioBuffer<float> buffer(2, 256);
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill(buffer.getWritePointer(channel), level, 256);
        juce::MidiBuffer midi;
        processor.processBlock(buffer, midi);

        IOLevelMeterComponent meter(processor);
        meter.setSize(100, 200);
        for (int tick = 0; tick < 12; ++tick)
            meter.timerCallback();
        displayedInput = meter.getDisplayedInputLevel();

        // The image starts transparent, so a pixel that still has alpha 0 was left alone by
        // paint().
        juce::Image image(juce::Image::ARGB, 100, 200, true, juce::SoftwareImageType());
        juce::Graphics g(image);
        meter.paint(g);
        return image;
    }

    float displayedInput = 0.0f;
};

TEST_F(LevelMeterPainting, SilenceShowsOnlyTheDarkBarsAndTheLabels)
{
    const auto image = paint(0.0f);

    EXPECT_EQ(displayedInput, 0.0f);
    EXPECT_EQ(image.getPixelAt(14, 150), juce::Colour(0xff060708)); // IN, first bar
    EXPECT_EQ(image.getPixelAt(70, 20), juce::Colour(0xff060708));  // OUT, first bar
    EXPECT_EQ(image.getPixelAt(50, 100).getAlpha(), 0);             // between the columns: no background

    // The loops cover the label strip (2, 178, 40, 16). The bars end at y = 178, so none of their
    // pixels are counted.
    auto labelPixels = 0;
    for (int y = 178; y < 194; ++y)
        for (int x = 2; x < 42; ++x)
            labelPixels += image.getPixelAt(x, y).getAlpha() > 0 ? 1 : 0;
    EXPECT_GT(labelPixels, 10);
}

TEST_F(LevelMeterPainting, AFullScaleInputFillsTheInputBarsFromTheBottom)
{
    const auto image = paint(1.0f);

    ASSERT_GT(displayedInput, 0.9f);
    const auto nearBottom = image.getPixelAt(14, 170);
    EXPECT_GT(nearBottom.getRed(), 0xb0);
    EXPECT_LT(nearBottom.getBlue(), 0x30);
    // The top of a filled bar is deep red, darker than its bottom.
    EXPECT_LT(image.getPixelAt(14, 30).getRed(), nearBottom.getRed());
}
} // namespace
