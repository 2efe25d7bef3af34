// The editor's own update check, against a loopback server: the banner appears for an update and opens the
// download page, and closing the editor during a check leaves nothing behind.
#include "ScopedEnvironmentVariable.h"
#include "StandInBrowserLauncher.h"
#include "UpdateTestSupport.h"
#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "update/UpdateServers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>

using namespace zoro;

namespace
{
using namespace std::chrono_literals;
using namespace UpdateTestSupport;
using Server = LoopbackHttpServer;

// In the editor's own coordinates: x from 700 to 849 and y from 12 to 31. The same rectangle is
// photographed and clicked, so it has to follow the banner if the layout moves.
const juce::Rectangle<int> kBanner{890 - 190, 12, 150, 20};

// Walks the size of a, so b must be at least as large; here both are snapshots of the same
// rectangle.
bool samePixels(const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData pixelsA(a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pixelsB(b, juce::Image::BitmapData::readOnly);

    for (auto y = 0; y < a.getHeight(); ++y)
        for (auto x = 0; x < a.getWidth(); ++x)
            if (pixelsA.getPixelColour(x, y) != pixelsB.getPixelColour(x, y))
                return false;

    return true;
}

// Calls the component's handler directly, so no window or real pointer is needed. The position is
// relative to the component, and only the press is sent, with no release.
void pressAt(juce::Component& component, juce::Point<float> position)
{
    const auto now = juce::Time::getCurrentTime();
    component.mouseDown(juce::MouseEvent(
        juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys::leftButtonModifier,
        juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
        juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
        juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now, 1, false));
}

TEST(EditorUpdate, AnUpdateShowsTheBannerAndAClickOnItOpensTheDownloadPage)
{
    const Server update(json(kUpdateReply));
    // Set before the editor exists, because the editor starts the check by itself and must find
    // the loopback server.
    const ScopedEnvironmentVariable servers(UpdateServers::kServerListVariable, update.getBaseAddress());
    const StandInBrowserLauncher browser;
    ZororevaVevuAudioProcessor processor;
    const std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());

    // The reference picture is taken before any messages are pumped, so that the banner's arrival
    // shows as a difference.
    const auto withoutBanner = editor->createComponentSnapshot(kBanner, false);
    pumpMessagesUntil(
        [&] { return !samePixels(editor->createComponentSnapshot(kBanner, false), withoutBanner); }, 10s);

    // The wait also ends after 10 s without a change, so this tells the two outcomes apart and
    // stops before the click.
    ASSERT_FALSE(samePixels(editor->createComponentSnapshot(kBanner, false), withoutBanner));
    EXPECT_EQ(update.getRequestTargets(), std::vector<std::string>{kExpectedTarget});

    // The top left corner, (700, 12), still lies inside the rectangle.
    pressAt(*editor, kBanner.getTopLeft().toFloat());
    EXPECT_EQ(browser.waitForOpenedAddresses(), "https://" ZORO_VENDOR_HOST "/downloads/zororeva-vevu\n");
}

TEST(EditorUpdate, ClosingTheEditorDuringACheckCancelsItAndLeavesTheEditorUntouched)
{
    // A reply sent slowly keeps the check running while the editor is closed.
    const Server slow({Server::Behaviour::dripBody, 200, "application/json", kUpdateReply});
    const ScopedEnvironmentVariable servers(UpdateServers::kServerListVariable, slow.getBaseAddress());
    ZororevaVevuAudioProcessor processor;
    auto editor = std::unique_ptr<juce::AudioProcessorEditor>(processor.createEditor());

    // Without this wait the editor could go before its request reached the server, and no check
    // under way would be cancelled.
    ASSERT_TRUE(slow.waitForRequests(1, 5s));
    editor.reset();

    // The client has to drop the connection within 2.5 s, which shows that the check was
    // cancelled.
    EXPECT_TRUE(slow.waitForClientToLeave(2500ms));
    pumpMessagesFor(1s); // a report reaching the deleted editor would show here under AddressSanitizer
}
} // namespace
