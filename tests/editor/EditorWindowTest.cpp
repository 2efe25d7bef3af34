/*
 * Clicks the settings button with xdotool, so that the click passes through the X server instead
 * of being injected into the window's peer. The test lets the window settle, then reads the
 * button's screen position, and runs the message loop after each tool call so that the editor can
 * handle the event. Without xdotool it is skipped.
 */
#include "EditorTestSupport.h"
#include "base/ComponentIds.h"

using namespace zoro;

namespace
{
using EditorTesting::EditorFixture;
using EditorTesting::runMessageLoopUntil;

bool runTool(const juce::StringArray& command)
{
    // A tool that cannot start, runs past 5 seconds or exits with a non-zero code counts as
    // failed.
    juce::ChildProcess process;
    return process.start(command) && process.waitForProcessToFinish(5000) && process.getExitCode() == 0;
}

class EditorWindow : public EditorFixture
{
};

// Through the X server: the pointer moves, presses and releases over the settings button, as a
// user's mouse would.
TEST_F(EditorWindow, ARealClickOnTheSettingsButtonOpensTheSettingsPanel)
{
    if (!runTool({"xdotool", "version"}))
        GTEST_SKIP() << "xdotool is not installed (scripts/setup.sh test)";

    // Let the window manager map and place the window.
    ASSERT_TRUE(runMessageLoopUntil([&] { return editor->isShowing(); }, 5000));
    // isShowing() can be true before the window has its final place, and the target below depends
    // on that place.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(500);

    auto& settings = child(ComponentIds::kSettingsButton);
    auto& learnButton = child(ComponentIds::kMidiLearnButtons[0]);
    const auto target = settings.localPointToGlobal(settings.getLocalBounds().getCentre());
    ASSERT_FALSE(learnButton.isVisible());

    const auto step = [](const juce::StringArray& command)
    {
        EXPECT_TRUE(runTool(command)) << command.joinIntoString(" ");
        juce::MessageManager::getInstance()->runDispatchLoopUntil(150);
    };

    step({"xdotool", "mousemove", juce::String(target.x), juce::String(target.y)});
    step({"xdotool", "mousedown", "1"});
    step({"xdotool", "mouseup", "1"});

    EXPECT_TRUE(runMessageLoopUntil([&] { return learnButton.isVisible(); }, 5000))
        << "clicked at " << target.toString() << ", window at " << editor->getScreenBounds().toString();
}
} // namespace
