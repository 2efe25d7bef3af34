/*
 * Checks the gain reduction and level meters: their switch, their place in the window, their
 * readings, their movement over time and how the choice is stored. The readings are judged against
 * a second compressor chain, fed with the same tone as the processor, whose channel gains can be
 * read directly. The bar's value is taken from the window's pixels, so the whole way from audio to
 * drawing is covered. Meter ticks are tied to the amount of audio played and called by hand, which
 * makes the timing repeatable.
 */
#include "EditorTestSupport.h"
#include "base/ComponentIds.h"
#include "dsp/CompressorChain.h"
#include "editor/EditorLayout.h"

#include <cmath>

using namespace zoro;

namespace
{
using EditorTesting::EditorFixture;

class EditorMeters : public EditorFixture
{
protected:
    // Needs the meters off and the front panel showing, since each of these clicks toggles. It
    // ends on the front panel again, where the meters are visible.
    void showMeters()
    {
        click(child(ComponentIds::kSettingsButton));
        click(child(ComponentIds::kMetersSwitch));
        click(child(ComponentIds::kSettingsButton));
        ASSERT_TRUE(gainReductionMeter().isVisible());
    }

    // A steady 1 kHz tone (at -6 dBFS unless said otherwise) for the given time, through the processor
    // and through a chain of our own with the processor's settings; the meters tick every 16 ms of
    // audio, as their timers do.
    void playTone(double seconds, double level = 0.5)
    {
        ChainSettings settings;
        // Only Compress is copied; the rest stays at the defaults of ChainSettings. The comparison
        // therefore holds only while a test moves no other sound parameter.
        settings.compress = parameterValue("compress");

        // Prepared once only, so a later call continues from the chain's present state, just as
        // the processor does.
        if (!referencePrepared)
        {
            reference.prepare(48000.0, 256, settings);
            referencePrepared = true;
        }

        juce::AudioBuffer<float> block(2, 256);
        juce::MidiBuffer midi;
        // Parts of a block are dropped: 1.5 s is 281.25 blocks and plays 281.
        const auto blocks = static_cast<int>(seconds * 48000.0 / 256.0);

        for (int b = 0; b < blocks; ++b, ++blockCount)
        {
            for (int n = 0; n < 256; ++n)
            {
                // blockCount goes on across calls, so the tone has no jump in phase where one call
                // ends and the next begins.
                const auto phase =
                    2.0 * juce::MathConstants<double>::pi * 1000.0 * (blockCount * 256 + n) / 48000.0;
                for (int channel = 0; channel < 2; ++channel)
                    block.setSample(channel, n, static_cast<float>(level * std::sin(phase)));
            }

            // Copied before processBlock overwrites the block, so both chains get the same input.
            auto copy = block;
            processor.processBlock(block, midi);
            {
                juce::ScopedNoDenormals noDenormals;
                reference.processFast(copy.getArrayOfWritePointers(), 2, 256, settings);
            }

            // Three blocks of 256 samples are 768, which is 16 ms at 48 kHz.
            if (b % 3 == 2)
            {
                gainReductionMeter().timerCallback();
                meter().timerCallback();
            }
        }
    }

    float chainReduction() const
    {
        // The smaller gain is the stronger reduction. Gains of 0.5 and 0.8 give about 6 dB, from
        // the 0.5.
        return -20.0f * std::log10(std::min(reference.channelGain[0], reference.channelGain[1]));
    }

    // The reduction the bar shows, read from the window's pixels: where the amber stops along the middle
    // of the track (the white peak marker is not amber).
    float reductionOnScreen()
    {
        const auto image = snapshot();
        auto& grMeter = gainReductionMeter();
        // The track is laid out in the meter's own coordinates; adding the meter's position moves
        // it into those of the snapshot.
        const auto track =
            GainReductionMeterComponent::layoutFor(grMeter.getWidth(), grMeter.getHeight()).track +
            grMeter.getPosition().toFloat();
        const auto y = juce::roundToInt(track.getCentreY());
        // Starts at the left end, so a track without any amber reads as no reduction.
        auto end = track.getX();

        for (int x = juce::roundToInt(track.getX()); x < juce::roundToInt(track.getRight()); ++x)
        {
            const auto pixel = image.getPixelAt(x, y);
            // Red above and blue below the middle picks out amber: white fails on blue, and a dark
            // pixel fails on red. The scan goes on to the end of the track and keeps the right
            // edge of the last match.
            if (pixel.getRed() > 0x80 && pixel.getBlue() < 0x80)
                end = static_cast<float>(x + 1);
        }

        return GainReductionMeterComponent::reductionForX(track, end);
    }

    CompressorChain reference;
    bool referencePrepared = false;
    // Blocks played so far in this test, which fixes the phase of the next one.
    int blockCount = 0;
};

TEST_F(EditorMeters, AreOffByDefaultAndTheSwitchShowsThemInTheDisplayWindow)
{
    EXPECT_FALSE(gainReductionMeter().isVisible());
    EXPECT_FALSE(meter().isVisible());
    // Taken with the meters still off, for the pixel comparison at the end.
    const auto before = snapshot();

    showMeters();
    EXPECT_TRUE(meter().isVisible());
    EXPECT_EQ(button(ComponentIds::kMetersSwitch).getButtonText(), "ON");

    // Left and right of the logo, inside the display window, clear of the preset box.
    const auto geometry = EditorLayout::panelGeometry(editor->getWidth(), editor->getHeight());
    const auto logo = EditorLayout::logoBounds(geometry).toNearestInt();
    for (auto* component :
         {static_cast<juce::Component*>(&gainReductionMeter()), static_cast<juce::Component*>(&meter())})
    {
        EXPECT_TRUE(geometry.screen().contains(component->getBounds())) << component->getBounds().toString();
        EXPECT_FALSE(component->getBounds().intersects(logo)) << component->getBounds().toString();
        EXPECT_FALSE(component->getBounds().intersects(child(ComponentIds::kPresetBox).getBounds()));
    }
    EXPECT_LT(gainReductionMeter().getRight(), logo.getX());
    EXPECT_GT(meter().getX(), logo.getRight());

    // The level meter's columns stand over the input and output knobs.
    const auto levels = meter().getBounds();
    // Columns are relative to the meter, so its x is added before they are compared with the
    // knobs. Column 0 belongs to input and column 1 to output.
    const auto columns = IOLevelMeterComponent::columnLayout(static_cast<float>(levels.getWidth()),
                                                             static_cast<float>(levels.getHeight()));
    EXPECT_TRUE(child(ComponentIds::kInputKnob)
                    .getBounds()
                    .getHorizontalRange()
                    .contains(levels.getX() + juce::roundToInt(columns[0].area.getCentreX())));
    EXPECT_TRUE(child(ComponentIds::kOutputKnob)
                    .getBounds()
                    .getHorizontalRange()
                    .contains(levels.getX() + juce::roundToInt(columns[1].area.getCentreX())));

    // Hidden with the settings panel open; off again, the window is what it was.
    click(child(ComponentIds::kSettingsButton));
    EXPECT_FALSE(gainReductionMeter().isVisible());
    EXPECT_FALSE(meter().isVisible());
    click(child(ComponentIds::kMetersSwitch));
    click(child(ComponentIds::kSettingsButton));
    EXPECT_FALSE(gainReductionMeter().isVisible());

    const auto after = snapshot();
    auto differing = 0;
    for (int y = 0; y < before.getHeight(); ++y)
        for (int x = 0; x < before.getWidth(); ++x)
            differing += before.getPixelAt(x, y) != after.getPixelAt(x, y) ? 1 : 0;
    EXPECT_EQ(differing, 0);
}

TEST_F(EditorMeters, TheBarReadsTheChainsGainReductionAndFollowsCompress)
{
    showMeters();
    setParameterValue("compress", 40.0f);
    playTone(1.5);

    const auto gentle = reductionOnScreen();
    // Guards the comparison after it: with no reduction at all, two zeros would agree and prove
    // nothing.
    EXPECT_GT(chainReduction(), 1.0f) << "the tone is compressed";
    EXPECT_NEAR(gentle, chainReduction(), 0.5f);

    setParameterValue("compress", 80.0f);
    playTone(1.5);

    const auto hard = reductionOnScreen();
    EXPECT_NEAR(hard, chainReduction(), 0.5f);
    EXPECT_GT(hard, gentle + 2.0f) << "the bar moved with Compress";
}

TEST_F(EditorMeters, ThePeakMarkerHoldsForOneAndAHalfSecondsThenFalls)
{
    showMeters();
    setParameterValue("compress", 70.0f);
    playTone(1.0);
    // Louder at the end, so the marker was set by the last tick.
    playTone(0.05, 0.9);
    auto& grMeter = gainReductionMeter();
    const auto peak = grMeter.getPeakReduction();
    ASSERT_GT(peak, 3.0f);
    // Marker and bar are equal only if the last tick raised the marker, so the hold is known to
    // start here. The 0.05 s make 9 blocks, and the third tick falls on the last of them.
    ASSERT_EQ(peak, grMeter.getDisplayedReduction());

    // Bypassed, nothing is reduced: the bar falls at once, the marker stays for 1.5 s.
    setParameterValue("bypass", 1.0f);
    juce::AudioBuffer<float> block(2, 256);
    block.clear();
    juce::MidiBuffer midi;
    const auto bypassedTicks = [&](int ticks)
    {
        for (int tick = 0; tick < ticks; ++tick)
        {
            for (int b = 0; b < 3; ++b)
                processor.processBlock(block, midi);
            grMeter.timerCallback();
        }
    };

    // Stops 5 ticks before the hold ends, when the bar has dropped but the marker may not have
    // moved. The 40 ticks that follow reach 35 past the end.
    bypassedTicks(GainReductionMeterComponent::kPeakHoldTicks - 5);
    EXPECT_LT(grMeter.getDisplayedReduction(), peak * 0.1f);
    EXPECT_FLOAT_EQ(grMeter.getPeakReduction(), peak);

    bypassedTicks(40);
    EXPECT_LT(grMeter.getPeakReduction(), peak * 0.5f);
}

TEST(GainReductionMeter, AttacksFastAndFallsSlowly)
{
    // One tick covers 76 percent of the way up but only 8 percent of the way down.
    EXPECT_NEAR(GainReductionMeterComponent::smoothedReduction(0.0f, 10.0f), 7.6f, 1.0e-5f);
    EXPECT_NEAR(GainReductionMeterComponent::smoothedReduction(10.0f, 0.0f), 9.2f, 1.0e-5f);
    EXPECT_EQ(GainReductionMeterComponent::smoothedReduction(4.0f, 4.0f), 4.0f);

    // The square root of the reduction: 9 dB, a quarter of the scale, ends half way.
    const juce::Rectangle<float> track(10.0f, 0.0f, 240.0f, 16.0f);
    EXPECT_EQ(GainReductionMeterComponent::xForReduction(track, 0.0f), 10.0f);
    // The scale ends at 36 dB, so 9 dB lies at the root of 9 / 36, which is one half: 10 + 0.5 *
    // 240 = 130. Values past the end stop at 250, and one that is not a number goes to the left
    // end.
    EXPECT_FLOAT_EQ(GainReductionMeterComponent::xForReduction(track, 9.0f), 130.0f);
    EXPECT_FLOAT_EQ(GainReductionMeterComponent::reductionForX(track, 130.0f), 9.0f);
    EXPECT_EQ(GainReductionMeterComponent::xForReduction(track, 40.0f), 250.0f);
    EXPECT_EQ(GainReductionMeterComponent::xForReduction(track, std::nanf("")), 10.0f);
}

TEST_F(EditorMeters, TheChoiceIsKeptForTheNextEditorAndADamagedFileIsReplaced)
{
    // The damaged file has to be there before openEditor(), because the preferences are read as
    // the editor opens.
    ASSERT_TRUE(preferencesFile().getParentDirectory().createDirectory());
    ASSERT_TRUE(preferencesFile().replaceWithText("\x01\x02 garbage <<<"));
    openEditor();
    EXPECT_EQ(editor->getPreferences(), EditorPreferences{});

    showMeters();
    // Read while the editor is still open, so the file must be written when the switch is clicked
    // and not on closing.
    EXPECT_EQ(loadEditorPreferences(preferencesFile()), (EditorPreferences{true, 100}));

    openEditor();
    EXPECT_TRUE(gainReductionMeter().isVisible());
    EXPECT_EQ(button(ComponentIds::kMetersSwitch).getButtonText(), "ON");
    EXPECT_TRUE(button(ComponentIds::kMetersSwitch).getToggleState());
}

TEST_F(EditorMeters, AnUnwritableSettingsFolderStillShowsTheChoiceInThisWindow)
{
    // A file where the folder goes: nothing can be written there, by any user.
    ASSERT_TRUE(preferencesFile().getParentDirectory().getParentDirectory().createDirectory());
    // The folder's own path is taken by a plain file, so creating the folder fails whatever rights
    // the user has.
    ASSERT_TRUE(preferencesFile().getParentDirectory().replaceWithText("in the way"));
    openEditor();

    showMeters();
    EXPECT_TRUE(meter().isVisible());
    // The failed attempt must leave what was in the way untouched.
    EXPECT_EQ(preferencesFile().getParentDirectory().loadFileAsString(), "in the way");

    openEditor();
    EXPECT_FALSE(gainReductionMeter().isVisible()) << "nothing was kept";
}
} // namespace
