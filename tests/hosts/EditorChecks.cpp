#include "Checks.h"

#include <atomic>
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
} // namespace

void runEditorChecks(PluginUnderTest& plugin, ValidationReport& report)
{
    if (juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isEmpty())
    {
        report.skip(plugin.format(), "editor opened and closed 10 times", "no display");
        report.skip(plugin.format(), "state on a thread, editor open", "no display");
        return;
    }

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

    ValidationReport::Check check;
    AudioThread audio(plugin, *instance);
    auto window = openWindow(*instance);
    if (!check.expect(window != nullptr, "no editor"))
        return report.record(plugin.format(), "state on a thread, editor open", check);

    // Some hosts save and load state on a worker thread while the window is open.
    std::atomic<int> rounds{0};
    std::atomic<bool> changed{false};
    const auto first = PluginHostHarness::getState(*instance);
    std::thread worker(
        [&]
        {
            for (; rounds < 20; ++rounds)
            {
                PluginHostHarness::setState(*instance, first);
                if (PluginHostHarness::getState(*instance).getSize() == 0)
                    changed = true;
            }
        });
    while (rounds < 20)
        PluginHostHarness::pumpMessages(10);
    worker.join();
    PluginHostHarness::pumpMessages(100);
    closeWindow(*instance, window);

    check.expect(!changed, "an empty state on the worker thread");
    check.expect(!audio.badOutput, "bad output during the state calls");
    check.detail = "20 set/get pairs on a worker thread";
    report.record(plugin.format(), "state on a thread, editor open", check);
}
