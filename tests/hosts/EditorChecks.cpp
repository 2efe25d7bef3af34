#include "Checks.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <memory>
#include <thread>

namespace
{
// A host's plug-in window: the editor on the desktop, as a top-level window holding it.
std::unique_ptr<juce::Component> openWindow(juce::AudioPluginInstance& instance)
{
    auto* editor = instance.createEditorIfNeeded();
    if (editor == nullptr)
        return nullptr;

    auto window = std::make_unique<juce::Component>();
    window->setOpaque(true);
    window->addAndMakeVisible(editor);
    window->setSize(juce::jmax(1, editor->getWidth()), juce::jmax(1, editor->getHeight()));
    window->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
    window->setVisible(true);
    return window;
}

void closeWindow(juce::AudioPluginInstance& instance, std::unique_ptr<juce::Component>& window)
{
    if (window == nullptr)
        return;

    // JUCE's X11 embedding of the plug-in's own window answers each move or resize of it with a message
    // that holds a plain pointer back to the embedding; deleting the editor while one is still queued
    // makes the message touch freed memory. Hiding the window and delivering what is queued first narrows
    // that race in JUCE's hosting code; it cannot close it.
    window->setVisible(false);
    PluginHostHarness::pumpMessages(200);

    for (auto* child : window->getChildren())
        if (child == instance.getActiveEditor())
        {
            window->removeChildComponent(child);
            delete child;
            break;
        }
    window.reset();
}

// The user's editor preferences, where the plug-in looks for them; removed again when done.
class EditorPreferencesFile
{
public:
    EditorPreferencesFile()
    {
        file.getParentDirectory().createDirectory();
        file.deleteFile();
    }
    ~EditorPreferencesFile() { file.deleteFile(); }

    void write(bool meters, int zoomPercent) const
    {
        file.replaceWithText("<ZororevaVevuEditor meters=\"" + juce::String(meters ? 1 : 0) + "\" zoom=\"" +
                             juce::String(zoomPercent) + "\"/>");
    }

    juce::String read() const { return file.loadFileAsString(); }

private:
    const juce::File file{juce::File::getSpecialLocation(juce::File::userHomeDirectory)
                              .getChildFile(".config/Zororeva Vevu/preferences.xml")};
};

// What the X server shows in an area of the screen: the plug-in draws into a window of its own, which no
// snapshot of the host's components holds. Parts off the screen are left black.
juce::Image grabScreen(juce::Rectangle<int> area)
{
    juce::Image result(juce::Image::RGB, std::max(1, area.getWidth()), std::max(1, area.getHeight()), true);
    const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
    if (display == nullptr)
        return result;

    const auto screen = DefaultScreen(display.get());
    const auto visible = area.getIntersection(
        {0, 0, DisplayWidth(display.get(), screen), DisplayHeight(display.get(), screen)});
    if (visible.isEmpty())
        return result;

    const auto destroy = [](XImage* image) { XDestroyImage(image); };
    const std::unique_ptr<XImage, decltype(destroy)> pixels(
        XGetImage(display.get(), RootWindow(display.get(), screen), visible.getX(), visible.getY(),
                  (unsigned)visible.getWidth(), (unsigned)visible.getHeight(), AllPlanes, ZPixmap),
        destroy);
    if (pixels == nullptr)
        return result;

    for (int y = 0; y < visible.getHeight(); ++y)
        for (int x = 0; x < visible.getWidth(); ++x)
        {
            const auto pixel = XGetPixel(pixels.get(), x, y);
            result.setPixelAt(visible.getX() - area.getX() + x, visible.getY() - area.getY() + y,
                              juce::Colour((juce::uint8)((pixel >> 16) & 0xff),
                                           (juce::uint8)((pixel >> 8) & 0xff), (juce::uint8)(pixel & 0xff)));
        }
    return result;
}

// How many pixels of an area (in editor pixels, at the editor's scale) look like a colour.
int countPixels(const juce::Image& shot, juce::Rectangle<float> editorArea, float scale,
                const std::function<bool(juce::Colour)>& looksLike)
{
    const auto area = (editorArea * scale).getSmallestIntegerContainer().getIntersection(shot.getBounds());
    auto count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += looksLike(shot.getPixelAt(x, y)) ? 1 : 0;
    return count;
}

bool runTool(const juce::StringArray& command)
{
    juce::ChildProcess process;
    return process.start(command) && process.waitForProcessToFinish(5000) && process.getExitCode() == 0;
}

// Runs the message loop until the condition holds (true) or the time is up (false).
bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    for (const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs; !condition();)
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        PluginHostHarness::pumpMessages(20);
    }
    return true;
}

// A press and release at a point of the screen, through the X server as a user's mouse sends it.
bool clickOnScreen(juce::Point<int> position)
{
    const auto step = [](const juce::StringArray& command)
    {
        const auto done = runTool(command);
        PluginHostHarness::pumpMessages(150);
        return done;
    };

    return step({"xdotool", "mousemove", juce::String(position.x), juce::String(position.y)}) &&
           step({"xdotool", "mousedown", "1"}) && step({"xdotool", "mouseup", "1"});
}

// Takes the pointer, and with it the window manager's focus, away from the plug-in before its window
// closes: JUCE's plug-in code answers a focus-out of its window by asking the X server about that
// window, and when the window is already gone the error ends a host that has no X error handler of its
// own (JUCE's hosting sets none).
void movePointerAway()
{
    runTool({"xdotool", "mousemove", "0", "0"});
    PluginHostHarness::pumpMessages(300);
}

// Processes programme on its own thread until stopped, as a host's audio thread does.
class AudioThread
{
public:
    AudioThread(PluginUnderTest& pluginIn, juce::AudioProcessor& instanceIn)
        : plugin(pluginIn), instance(instanceIn)
    {
        thread = std::thread([this] { run(); });
    }

    ~AudioThread()
    {
        running = false;
        thread.join();
    }

    std::atomic<int> blocks{0};
    std::atomic<bool> badOutput{false};

private:
    void run()
    {
        auto programme = makeProgramme(2, 48000, 48000.0, 13);
        juce::AudioBuffer<float> block(2, 512);
        juce::MidiBuffer midi;
        RealtimeGuard::resetThisThread();
        for (int start = 0; running; start = (start + 512) % (48000 - 512))
        {
            for (int channel = 0; channel < 2; ++channel)
                block.copyFrom(channel, 0, programme, channel, start, 512);
            {
                const RealtimeGuard::Scope guard(RealtimeGuard::Callers::outsideTheProgram);
                instance.processBlock(block, midi);
            }
            if (!findBadSample(block).isEmpty())
                badOutput = true;
            ++blocks;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        plugin.addViolations(RealtimeGuard::violationsOnThisThread());
    }

    PluginUnderTest& plugin;
    juce::AudioProcessor& instance;
    std::atomic<bool> running{true};
    std::thread thread;
};

// Some hosts save and load state on a worker thread while the window is open.
void runStateOnThreadCheck(PluginUnderTest& plugin, juce::AudioPluginInstance& instance,
                           ValidationReport& report)
{
    ValidationReport::Check check;
    AudioThread audio(plugin, instance);
    auto window = openWindow(instance);
    if (!check.expect(window != nullptr, "no editor"))
        return report.record(plugin.format(), "state on a thread, editor open", check);

    std::atomic<int> rounds{0};
    std::atomic<bool> changed{false};
    const auto first = PluginHostHarness::getState(instance);
    std::thread worker(
        [&]
        {
            for (; rounds < 20; ++rounds)
            {
                PluginHostHarness::setState(instance, first);
                if (PluginHostHarness::getState(instance).getSize() == 0)
                    changed = true;
            }
        });
    while (rounds < 20)
        PluginHostHarness::pumpMessages(10);
    worker.join();
    PluginHostHarness::pumpMessages(100);
    closeWindow(instance, window);

    check.expect(!changed, "an empty state on the worker thread");
    check.expect(!audio.badOutput, "bad output during the state calls");
    check.detail = "20 set/get pairs on a worker thread";
    report.record(plugin.format(), "state on a thread, editor open", check);
}

// The user's editor preferences (zoom, meters) followed in a host: the meters drawn while audio plays,
// a click on a size on the settings panel, the chosen size kept for the next editor, and the host's own
// scale on top of it.
void runZoomAndMeterCheck(PluginUnderTest& plugin, juce::AudioPluginInstance& instance,
                          const EditorPreferencesFile& preferences, ValidationReport& report)
{
    const auto name = "editor zoomed, meters on";
    if (!runTool({"xdotool", "version"}))
        return report.skip(plugin.format(), name, "xdotool is not installed (scripts/setup.sh test)");

    preferences.write(true, 100);
    setOwnParameter(instance, zoro::kParameters[zoro::compressIndex], 80.0f);

    ValidationReport::Check check;
    AudioThread audio(plugin, instance);
    const auto editorSize = [&instance]
    {
        return instance.getActiveEditor() != nullptr
                   ? instance.getActiveEditor()->getBounds().withZeroOrigin()
                   : juce::Rectangle<int>();
    };
    const auto expectSize = [&](int width, int height, const juce::String& when)
    {
        const auto size = editorSize();
        check.expect(std::abs(size.getWidth() - width) <= 1 && std::abs(size.getHeight() - height) <= 1,
                     when + ": " + juce::String(size.getWidth()) + " x " + juce::String(size.getHeight()) +
                         ", not " + juce::String(width) + " x " + juce::String(height));
    };

    auto window = openWindow(instance);
    if (!check.expect(window != nullptr, "no editor"))
        return report.record(plugin.format(), name, check);
    PluginHostHarness::pumpMessages(1000);
    expectSize(890, 310, "meters on at 100 %");

    // Editor pixels: the gain reduction's track left of the logo, the levels' bars right of it. On a busy
    // machine the window manager may still be placing the window, so the screen is read until both show
    // (or 10 s pass).
    const auto amber = [](juce::Colour c)
    { return c.getRed() > 0xa0 && c.getGreen() > 0x50 && c.getBlue() < 0x70; };
    const auto red = [](juce::Colour c)
    { return c.getRed() > 0xa0 && c.getGreen() < 0x60 && c.getBlue() < 0x40; };
    auto barPixels = 0, levelPixels = 0;
    auto lookedAt = juce::Rectangle<int>();
    waitUntil(
        [&]
        {
            lookedAt = instance.getActiveEditor()->getScreenBounds();
            const auto shot = grabScreen(lookedAt);
            barPixels = countPixels(shot, {56.0f, 60.0f, 240.0f, 40.0f}, 1.0f, amber);
            levelPixels = countPixels(shot, {660.0f, 20.0f, 130.0f, 150.0f}, 1.0f, red);
            return barPixels > 100 && levelPixels > 100;
        },
        10000);
    const auto seen = " (" + juce::String(barPixels) + " amber and " + juce::String(levelPixels) +
                      " red pixels in the editor at " + lookedAt.toString() + ")";
    check.expect(barPixels > 100, "no gain reduction bar shown" + seen);
    check.expect(levelPixels > 100, "no level bars shown" + seen);
    // Where the editor is now: the window manager may still move the window after it first shows (to
    // make room for its title bar), so each click and each look asks again.
    const auto origin = [&instance] { return instance.getActiveEditor()->getScreenPosition(); };

    // The settings button (its panel is dark where the control band was gold), then the 150 % button of
    // the panel's display row. A click the window has not answered within 2 s is given again.
    const auto settingsPanelShown = [&] {
        return grabScreen({origin().x + 620, origin().y + 200, 1, 1}).getPixelAt(0, 0).getBrightness() <
               0.15f;
    };
    const auto zoomed = [&] {
        return std::abs(editorSize().getWidth() - 1335) <= 1 && std::abs(editorSize().getHeight() - 465) <= 1;
    };
    const auto clickUntil = [&](juce::Point<int> at, const std::function<bool()>& done)
    {
        for (int attempt = 0; attempt < 3 && !done(); ++attempt)
            check.expect(clickOnScreen(origin() + at), "xdotool failed") && waitUntil(done, 2000);
        return done();
    };

    check.expect(clickUntil({878, 19}, settingsPanelShown),
                 "the settings button did not open the settings panel");
    check.expect(clickUntil({518, 252}, zoomed), "a click on 150 % did not zoom the window");
    PluginHostHarness::pumpMessages(300);
    expectSize(1335, 465, "after a click on 150 %");
    movePointerAway();
    closeWindow(instance, window);
    check.expect(preferences.read().contains("zoom=\"150\"") && preferences.read().contains("meters=\"1\""),
                 "the choice was not kept: " + preferences.read());

    window = openWindow(instance);
    if (!check.expect(window != nullptr, "no editor the second time"))
        return report.record(plugin.format(), name, check);
    PluginHostHarness::pumpMessages(500);
    expectSize(1335, 465, "opened again");

    instance.getActiveEditor()->setScaleFactor(1.25f);
    PluginHostHarness::pumpMessages(500);
    expectSize(1669, 582, "at the host's scale 1.25 on top");
    instance.getActiveEditor()->setScaleFactor(1.0f);
    PluginHostHarness::pumpMessages(300);
    expectSize(1335, 465, "back at the host's scale 1");
    closeWindow(instance, window);

    check.expect(!audio.badOutput, "bad output while the editor was zoomed");
    check.detail = "meters drawn, 150 % chosen and kept, host scale 1.25 on top";
    report.record(plugin.format(), name, check);
}
} // namespace

void runEditorChecks(PluginUnderTest& plugin, ValidationReport& report)
{
    if (juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isEmpty())
    {
        report.skip(plugin.format(), "editor opened and closed 10 times", "no display");
        report.skip(plugin.format(), "state on a thread, editor open", "no display");
        report.skip(plugin.format(), "editor zoomed, meters on", "no display");
        return;
    }

    // No preferences of a user (or of an earlier run) until the zoom check writes its own.
    const EditorPreferencesFile preferences;

    juce::String error;
    auto instance = plugin.create(48000.0, 512, error);
    if (instance == nullptr)
        return report.fail(plugin.format(), "editor opened and closed 10 times", error);

    {
        ValidationReport::Check check;
        AudioThread audio(plugin, *instance);
        juce::Rectangle<int> size;
        for (int round = 0; round < 10 && check.passed(); ++round)
        {
            auto window = openWindow(*instance);
            if (!check.expect(window != nullptr, "no editor"))
                break;
            PluginHostHarness::pumpMessages(150);
            if (auto* editor = instance->getActiveEditor())
                size = editor->getBounds();
            closeWindow(*instance, window);
            PluginHostHarness::pumpMessages(30);
        }
        check.expect(!audio.badOutput, "bad output while the editor came and went");
        check.expect(size.getWidth() == 890 && size.getHeight() == 310,
                     "editor size " + juce::String(size.getWidth()) + " x " + juce::String(size.getHeight()));
        check.detail = "890 x 310, audio thread processing throughout";
        report.record(plugin.format(), "editor opened and closed 10 times", check);
    }

    runStateOnThreadCheck(plugin, *instance, report);
    runZoomAndMeterCheck(plugin, *instance, preferences, report);
}
