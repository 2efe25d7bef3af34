/*
 * Plays a user and a host against the open editor: clicks, preset choices, incoming controllers,
 * parameter changes and an update notice. Since the processor holds the state and the editor
 * partly follows it by polling, tests call timerCallback() where a control catches up only on a
 * tick, and check beforehand where it must react at once. Two helpers stand in for the outside
 * world, one for the browser launcher and one for the update server. Both are put in place through
 * environment variables.
 */
#include "EditorTestSupport.h"
#include "ScratchFolder.h"
#include "base/ComponentIds.h"
#include "plugin/FactoryPresets.h"
#include "update/UpdateCheck.h"

#include <cstdlib>
#include <thread>

using namespace zoro;

namespace
{
using EditorTesting::EditorFixture;
using EditorTesting::runMessageLoopUntil;

// Adds access to the learn buttons by knob index, and controller input through the processor's
// audio path.
class EditorInteraction : public EditorFixture
{
protected:
    juce::String learnText(int knobIndex)
    {
        return button(ComponentIds::kMidiLearnButtons[static_cast<size_t>(knobIndex)]).getButtonText();
    }

    juce::StringArray learnTexts()
    {
        juce::StringArray texts;
        for (int i = 0; i < kNumKnobs; ++i)
            texts.add(learnText(i));
        return texts;
    }

    void clickLearn(int knobIndex)
    {
        click(child(ComponentIds::kMidiLearnButtons[static_cast<size_t>(knobIndex)]));
    }

    // The event goes through processBlock, as a host delivers it, so learning is finished by the
    // processor and not by the editor.
    void sendController(int controllerNumber, int value)
    {
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::controllerEvent(3, controllerNumber, value), 0);
        processBlock(midi);
    }

    // Looked up on each call, because openEditor() replaces the editor and a kept reference would
    // point into the old one.
    juce::ComboBox& presetBox() { return dynamic_cast<juce::ComboBox&>(child(ComponentIds::kPresetBox)); }
};

TEST_F(EditorInteraction, LearnButtonsFollowArmingCancellingAndArrivingControllers)
{
    // The learn buttons are visible only while the settings panel is open, so it has to be opened
    // before they can be clicked.
    click(child(ComponentIds::kSettingsButton));
    EXPECT_EQ(learnTexts(), juce::StringArray({"LEARN", "LEARN", "LEARN", "LEARN", "LEARN", "LEARN"}));

    clickLearn(3);
    EXPECT_EQ(processor.midiLearnTarget.load(), 3);
    EXPECT_EQ(learnText(3), "...");

    // A second click on the armed button cancels, and the target returns to -1.
    clickLearn(3);
    EXPECT_EQ(processor.midiLearnTarget.load(), -1);
    EXPECT_EQ(learnText(3), "LEARN");

    // There is a single target, so arming knob 3 disarms knob 1 without a click on it.
    clickLearn(1);
    clickLearn(3);
    EXPECT_EQ(processor.midiLearnTarget.load(), 3);
    EXPECT_EQ(learnText(1), "LEARN");
    EXPECT_EQ(learnText(3), "...");

    sendController(74, 64);
    // Processing the block has already cleared the target; the button's text needs the tick that
    // follows.
    EXPECT_EQ(processor.midiLearnTarget.load(), -1);
    editor->timerCallback();
    EXPECT_EQ(learnText(3), "CC74");

    // The same controller learnt for another knob moves there.
    clickLearn(0);
    EXPECT_EQ(learnText(0), "...");
    sendController(74, 20);
    editor->timerCallback();
    EXPECT_EQ(learnTexts(), juce::StringArray({"CC74", "LEARN", "LEARN", "LEARN", "LEARN", "LEARN"}));
}

TEST_F(EditorInteraction, ArmingSurvivesClosingTheEditor)
{
    click(child(ComponentIds::kSettingsButton));
    clickLearn(5);
    // A new editor is opened without a controller having arrived. The target lives in the
    // processor, so the new button has to show it as armed.
    openEditor();

    EXPECT_EQ(processor.midiLearnTarget.load(), 5);
    EXPECT_EQ(learnText(5), "...");
}

TEST_F(EditorInteraction, CustomItemTouchesNoParameterAndAFactoryItemLoadsItsPreset)
{
    processor.loadFactoryPreset(4);
    setParameterValue("compress", 77.0f);
    // The index is set again because editing a parameter turns the selection to custom. This
    // leaves preset 4 selected with a Compress value that is not its own, so a reload would be
    // noticed.
    processor.factoryPresetIndex.store(4);
    editor->timerCallback();
    ASSERT_EQ(presetBox().getSelectedId(), 6);

    // The synchronous notification runs the box's change handler before the call returns, so the
    // results can be checked on the next line.
    presetBox().setSelectedId(1, juce::sendNotificationSync);
    EXPECT_EQ(processor.factoryPresetIndex.load(), -1);
    EXPECT_FLOAT_EQ(parameterValue("compress"), 77.0f);

    presetBox().setSelectedId(4, juce::sendNotificationSync); // "Vocal Leveler"
    // Id 4 is factory index 2, as ids run 2 ahead of indices.
    EXPECT_EQ(processor.factoryPresetIndex.load(), 2);
    for (const auto& [id, value] : kFactoryPresets[2].values)
        EXPECT_NEAR(parameterValue(id), value, 0.05f) << id;
}

TEST_F(EditorInteraction, PresetBoxFollowsTheProcessorWithinOneTick)
{
    processor.setCurrentProgram(12);
    editor->timerCallback();
    EXPECT_EQ(presetBox().getSelectedId(), 14);

    // Moving one parameter away from the preset turns the box to custom but must keep the new
    // value.
    setParameterValue("punch", 3.0f);
    editor->timerCallback();
    EXPECT_EQ(presetBox().getSelectedId(), 1);
    EXPECT_FLOAT_EQ(parameterValue("punch"), 3.0f);
}

TEST_F(EditorInteraction, PowerKnobAndLedAreTwoViewsOfBypass)
{
    auto& power = button(ComponentIds::kPowerKnobButton);
    auto& led = button(ComponentIds::kBypassLedButton);

    click(power);
    EXPECT_EQ(parameterValue("bypass"), 1.0f);
    EXPECT_TRUE(led.getToggleState());
    EXPECT_TRUE(power.getToggleState());

    // The two buttons differ in timing. The LED changes together with the parameter, whoever moves
    // it, while the power knob catches up with outside changes on the next tick.
    click(led);
    EXPECT_EQ(parameterValue("bypass"), 0.0f);
    EXPECT_TRUE(power.getToggleState()) << "the power knob follows on the next tick";
    editor->timerCallback();
    EXPECT_FALSE(power.getToggleState());

    setParameterValue("bypass", 1.0f); // the host automates bypass
    EXPECT_TRUE(led.getToggleState());
    editor->timerCallback();
    EXPECT_TRUE(power.getToggleState());
}

// Records the addresses the editor hands to the system's browser launcher, through a stand-in
// "xdg-open" put first on the PATH.
class BrowserRecorder
{
public:
    BrowserRecorder()
    {
        folder.createDirectory();
        auto opener = folder.getChildFile("xdg-open");
        // The script appends its first argument as one line, so several openings leave several
        // lines.
        opener.replaceWithText("#!/bin/sh\necho \"$1\" >> '" + log.getFullPathName() + "'\n", false, false,
                               "\n");
        opener.setExecutePermission(true);
        oldPath = juce::SystemStats::getEnvironmentVariable("PATH", {});
        // The folder goes in front of the old path instead of replacing it, so the other programs
        // are still found.
        setenv("PATH", (folder.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
    }

    ~BrowserRecorder() { setenv("PATH", oldPath.toRawUTF8(), 1); }

    // The addresses opened so far, once the launcher has had time to run.
    juce::StringArray opened(int expectedCount)
    {
        // The wait ends early once enough lines are there. The pause after it gives a surplus
        // opening time to be logged, so that too many are noticed as well as too few.
        runMessageLoopUntil([&] { return lines().size() >= expectedCount; }, 5000);
        juce::Thread::sleep(200);
        return lines();
    }

private:
    juce::StringArray lines() const
    {
        juce::StringArray result;
        // Before the first opening there is no log file; it reads as empty text and gives no
        // lines.
        result.addLines(log.loadFileAsString());
        result.removeEmptyStrings();
        return result;
    }

    // The order of these members matters: folder is initialised from scratch, and log from folder.
    zoro::test::ScratchFolder scratch{"zororeva-vevu-browser"};
    juce::File folder{scratch.get()};
    juce::File log{folder.getChildFile("opened.log")};
    juce::String oldPath;
};

TEST_F(EditorInteraction, OnlyAClickOnTheShownBannerOpensTheDownloadPage)
{
    BrowserRecorder browser;

    // The banner covers x 700 to 849 and y 12 to 31. This first click hits its corner before it is
    // shown; the later ones miss it by one pixel on each side and then hit its two extreme
    // corners, so exactly two may count.
    clickAt({700, 12});
    editor->applyUpdateCheckResult({true, "0.2.0"});
    clickAt({850, 12});
    clickAt({790, 32});
    clickAt({699, 20});
    clickAt({760, 11});
    clickAt({849, 31});
    clickAt({700, 12});

    const auto opened = browser.opened(2);
    ASSERT_EQ(opened.size(), 2) << opened.joinIntoString(" ");
    EXPECT_EQ(opened[0], getDownloadPageUrl().toString(true));
    EXPECT_TRUE(opened[0].endsWith("/downloads/zororeva-vevu")) << opened[0];
}

// A one-shot update service on the loopback interface.
class LoopbackUpdateService : private juce::Thread
{
public:
    explicit LoopbackUpdateService(juce::String replyBody)
        : juce::Thread("update service"), body(std::move(replyBody))
    {
        // Port 0 lets the system pick a free port, which baseAddress() reads back. Listening
        // starts before the thread does, so the address is valid as soon as the constructor
        // returns.
        listener.createListener(0, "127.0.0.1");
        startThread();
    }

    ~LoopbackUpdateService() override
    {
        signalThreadShouldExit();
        // Closing the listener ends the wait in run(), which then gets a null connection and
        // returns. Without it stopThread() would sit out its timeout.
        listener.close();
        stopThread(2000);
    }

    juce::String baseAddress() const { return "http://127.0.0.1:" + juce::String(listener.getBoundPort()); }

private:
    void run() override
    {
        while (!threadShouldExit())
        {
            std::unique_ptr<juce::StreamingSocket> connection(listener.waitForNextConnection());
            if (connection == nullptr)
                return;

            char request[4096];
            // Takes whatever has arrived without waiting for the buffer to fill. The request is
            // not examined: every connection gets the same reply.
            connection->read(request, sizeof(request) - 1, false);
            // The length is counted in UTF-8 bytes, not characters, as HTTP requires.
            const auto reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                               juce::String(body.getNumBytesAsUTF8()) + "\r\nConnection: close\r\n\r\n" +
                               body;
            connection->write(reply.toRawUTF8(), static_cast<int>(reply.getNumBytesAsUTF8()));
        }
    }

    juce::String body;
    juce::StreamingSocket listener;
};

TEST_F(EditorInteraction, AnUpdateReportedByTheServiceShowsTheBanner)
{
    LoopbackUpdateService service(R"({"updateAvailable": true, "latestVersion": "0.2.0"})");
    const auto oldServers = juce::SystemStats::getEnvironmentVariable(UpdateServers::kServerListVariable, {});
    // The variable is set only around openEditor(), so the server list has to be read while the
    // editor opens.
    setenv(UpdateServers::kServerListVariable, service.baseAddress().toRawUTF8(), 1);
    openEditor();
    setenv(UpdateServers::kServerListVariable, oldServers.toRawUTF8(), 1);

    // The pixel lies 2 pixels inside the banner's left edge, and each call takes a new snapshot.
    // Low red means no banner; high red with low blue means the banner's colour. The gap between
    // the limits keeps the two apart.
    const auto bannerPixel = [this] { return snapshot().getPixelAt(702, 22); };
    const auto before = bannerPixel();
    EXPECT_LT(before.getRed(), 0x60) << "no banner before the answer";

    EXPECT_TRUE(runMessageLoopUntil([&] { return bannerPixel().getRed() > 0xa0; }, 10000));
    const auto shown = bannerPixel();
    EXPECT_GT(shown.getRed(), 0xa0);
    EXPECT_LT(shown.getBlue(), 0x60);
}
} // namespace
