/*
 * Checks the editor's frame cache from two sides: an unchanged window must be painted without
 * being drawn again, and a changed one must look exactly like a fresh drawing. The first side
 * compares two counters, frames painted and frames drawn, before and after a run of ticks. The
 * second performs a chain of changes on one editor and compares pixels after each. A last test
 * lets the real timers run and watches the painted counter while the window is minimised and
 * restored.
 */
#include "EditorTestSupport.h"
#include "base/ComponentIds.h"
#include "update/UpdateCheck.h"

#include <cmath>

using namespace zoro;

namespace
{
using EditorTesting::countDifferingPixels;
using EditorTesting::EditorFixture;
using EditorTesting::runMessageLoopUntil;

// The editor as a host holds it, so its window is repainted from its frame cache.
class EditorFrames : public EditorFixture
{
protected:
    // GoogleTest constructs the fixture before it calls SetUp or the test body, so the flag is set
    // before either runs.
    EditorFrames() { inHostWindow = true; }

    // A 30 ms stretch of a loud tone, so the compressor works and the meters have something to show.
    void playTone()
    {
        juce::AudioBuffer<float> block(2, 256);
        juce::MidiBuffer midi;
        // The running count keeps the sine continuous from call to call: the second call starts at
        // sample 6 * 256 = 1536. The block is filled anew each time because processBlock works in
        // place.
        for (int b = 0; b < 6; ++b, ++blocks)
        {
            for (int n = 0; n < 256; ++n)
                for (int channel = 0; channel < 2; ++channel)
                    block.setSample(channel, n,
                                    0.7f * std::sin(0.13f * static_cast<float>(blocks * 256 + n)));
            processor.processBlock(block, midi);
        }
    }

    // One editor tick and the meters' ticks, as the timers give them.
    void tick()
    {
        // Calling the callbacks directly gives ticks without waiting for real time to pass.
        editor->timerCallback();
        meter().timerCallback();
        gainReductionMeter().timerCallback();
    }

    int blocks = 0;
};

TEST_F(EditorFrames, AnIdleWindowOnlyCopiesThePicture)
{
    // The meters stand still in silence too.
    for (const auto metersShown : {false, true})
    {
        editor->applyPreferences({metersShown, 100});
        // Three frames let the change of preferences be drawn before the counters are read;
        // otherwise that drawing would count against the idle frames.
        for (int frame = 0; frame < 3; ++frame)
        {
            tick();
            hostSnapshot();
        }

        const auto drawn = frameCache().getNumFramesDrawn();
        const auto painted = frameCache().getNumFramesPainted();

        for (int frame = 0; frame < 10; ++frame)
        {
            tick();
            hostSnapshot();
        }

        // Exactly one painted frame per snapshot: the ticks in between must not add any.
        EXPECT_EQ(frameCache().getNumFramesPainted(), painted + 10);
        EXPECT_EQ(frameCache().getNumFramesDrawn(), drawn)
            << "nothing changed, so nothing was drawn again" << (metersShown ? " (meters on)" : "");
    }

    // A whole repaint that is not the timer's draws the picture again.
    const auto drawn = frameCache().getNumFramesDrawn();
    editor->repaint();
    hostSnapshot();
    EXPECT_EQ(frameCache().getNumFramesDrawn(), drawn + 1);
}

// Every kind of change reaches the picture: after each, the window is what drawing it afresh gives.
TEST_F(EditorFrames, EveryChangeIsDrawnIntoThePicture)
{
    struct Step
    {
        // Names the step in a failure message, which is needed because all steps share one
        // comparison.
        const char* what;
        std::function<void()> action;
    };

    // The steps build on each other, so their order matters. The learn button and the meters
    // switch need the settings panel opened just before them, and bypass goes on from the host,
    // off with the LED and on again with the power knob.
    const std::vector<Step> steps{
        {"first frame", [] {}},
        {"the host moves Compress", [&] { setParameterValue("compress", 85.0f); }},
        {"the host bypasses", [&] { setParameterValue("bypass", 1.0f); }},
        {"the bypass LED clicked", [&] { click(child(ComponentIds::kBypassLedButton)); }},
        {"the power knob clicked", [&] { click(child(ComponentIds::kPowerKnobButton)); }},
        {"a program change", [&] { processor.setCurrentProgram(5); }},
        {"the settings panel", [&] { click(child(ComponentIds::kSettingsButton)); }},
        {"a learn button armed", [&] { click(child(ComponentIds::kMidiLearnButtons[2])); }},
        {"the meters switched on", [&] { click(child(ComponentIds::kMetersSwitch)); }},
        {"the front panel again", [&] { click(child(ComponentIds::kSettingsButton)); }},
        {"audio through the meters", [&] { playTone(); }},
        {"more audio", [&] { playTone(); }},
        {"an update found",
         [&] {
             editor->applyUpdateCheckResult({true, "0.2.0"});
         }},
        {"the host scale", [&] { editor->setScaleFactor(1.25f); }},
        {"a knob at the new scale", [&] { setParameterValue("mix", 20.0f); }},
        {"the pointer over the LED",
         [&]
         {
             // The editor is scaled by 1.25 at this point, so the LED's centre has to be converted
             // into the host window's coordinates. Empty modifiers make this a hover, not a press.
             editor->getPeer()->handleMouseEvent(
                 juce::MouseInputSource::InputSourceType::mouse,
                 hostWindow.getLocalPoint(
                     editor.get(), child(ComponentIds::kBypassLedButton).getBounds().getCentre().toFloat()),
                 {}, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                 juce::Time::currentTimeMillis());
         }},
    };

    for (const auto& step : steps)
    {
        step.action();
        // Some controls follow the processor only on a tick, so the picture is compared after the
        // ticks and not straight after the action.
        for (int frame = 0; frame < 2; ++frame)
            tick();

        // A uniform scale s has the determinant s * s, so 1.25 gives 1.5625 and the root gives
        // 1.25 back. A determinant that is not positive counts as scale 1.
        const auto scale = editor->getTransform().getDeterminant() > 0.0f
                               ? std::sqrt(editor->getTransform().getDeterminant())
                               : 1.0f;
        EXPECT_EQ(countDifferingPixels(hostSnapshot(), freshDrawing(scale)), 0) << step.what;
    }
}

TEST_F(EditorFrames, NothingIsPaintedWhileTheWindowIsMinimised)
{
    editor->applyPreferences({true, 100});
    ASSERT_TRUE(runMessageLoopUntil([&] { return editor->isShowing(); }, 5000));

    // Shown, the 33 ms refresh paints about 30 frames a second.
    auto painted = frameCache().getNumFramesPainted();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(500);
    // Half a second holds about 15 refreshes; asking for more than 5 leaves room for a slow
    // machine.
    EXPECT_GT(frameCache().getNumFramesPainted(), painted + 5);

    auto* peer = hostWindow.getPeer();
    peer->setMinimised(true);
    // Minimising is up to the window manager and happens some time after the request, so the test
    // waits for it and stops if it never comes.
    ASSERT_TRUE(runMessageLoopUntil([&] { return !editor->isShowing(); }, 5000))
        << "the window manager did not minimise";
    // Paints that were already on their way get 200 ms to finish before the counter is read.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(200);

    painted = frameCache().getNumFramesPainted();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(500);
    EXPECT_EQ(frameCache().getNumFramesPainted(), painted);

    peer->setMinimised(false);
    ASSERT_TRUE(runMessageLoopUntil([&] { return editor->isShowing(); }, 5000));
    EXPECT_TRUE(runMessageLoopUntil([&] { return frameCache().getNumFramesPainted() > painted + 5; }, 2000));
}
} // namespace
