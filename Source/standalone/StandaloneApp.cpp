// The standalone application: JUCE's own standalone app (the same name, version, settings file, audio
// set-up, window and input mute), with two things added. Its settings file is checked before anything
// reads it, and the processor state is saved at every quit, a quit asked for by a signal included.
#include "standalone/StandaloneSettingsCheck.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{
// The signals that ask a program to end: Ctrl-C in a terminal, the end of the session, the terminal
// closing. SIGQUIT and SIGKILL keep their default actions, for a user who must end the app at once.
constexpr std::array<int, 3> kQuitSignals{SIGINT, SIGTERM, SIGHUP};

// The write end of the pipe through which a signal handler wakes the message thread.
int quitSignalPipe = -1;

extern "C" void noteQuitSignal(int)
{
    const auto savedErrno = errno;
    const char byte = 0;
    [[maybe_unused]] const auto written = ::write(quitSignalPipe, &byte, 1);
    errno = savedErrno;
}

// Catches the quit signals for as long as it lives. A handler may do almost nothing safely, so it only
// writes a byte into a pipe; the message thread's event loop reads the pipe and calls onQuit, which may
// save and quit as closing the window does. (JUCE's own handler ends the app without saving.)
class QuitSignals
{
public:
    explicit QuitSignals(std::function<void()> onQuitToUse) : onQuit(std::move(onQuitToUse))
    {
        if (::pipe2(pipeEnds.data(), O_CLOEXEC | O_NONBLOCK) != 0)
            return;

        quitSignalPipe = pipeEnds[1];
        juce::LinuxEventLoop::registerFdCallback(pipeEnds[0], [this](int fd) { drainAndQuit(fd); });

        struct sigaction action = {};
        action.sa_handler = noteQuitSignal;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        for (const auto signal : kQuitSignals)
            sigaddset(&action.sa_mask, signal);

        for (size_t i = 0; i < kQuitSignals.size(); ++i)
            ::sigaction(kQuitSignals[i], &action, &previousActions[i]);
    }

    ~QuitSignals()
    {
        if (quitSignalPipe < 0)
            return;

        for (size_t i = 0; i < kQuitSignals.size(); ++i)
            ::sigaction(kQuitSignals[i], &previousActions[i], nullptr);

        juce::LinuxEventLoop::unregisterFdCallback(pipeEnds[0]);
        quitSignalPipe = -1;
        for (const auto fd : pipeEnds)
            ::close(fd);
    }

private:
    void drainAndQuit(int fd)
    {
        char bytes[64];
        while (::read(fd, bytes, sizeof(bytes)) > 0)
        {
        }
        onQuit();
    }

    std::function<void()> onQuit;
    std::array<int, 2> pipeEnds{-1, -1};
    std::array<struct sigaction, kQuitSignals.size()> previousActions{};

    JUCE_DECLARE_NON_COPYABLE(QuitSignals)
};

// Where JUCE's standalone app keeps its settings: ~/.config/Zororeva Vevu.settings.
juce::PropertiesFile::Options settingsOptions(const juce::String& applicationName)
{
    juce::PropertiesFile::Options options;
    options.applicationName = applicationName;
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.folderName = "~/.config";
    return options;
}

// The settings for this run. A damaged file is moved aside first and the app starts with defaults; one
// that cannot be checked (a FIFO, a device, an unreadable file) or moved aside is left as it is, and the
// settings live in memory only.
std::unique_ptr<juce::PropertiesFile> openSettings(juce::PropertiesFile::Options options)
{
    auto check = zoro::checkSettingsFile(options.getDefaultFile());
    if (check.isDamaged() && zoro::moveDamagedFileAside(check.file) != juce::File())
        check.result = zoro::SettingsFileCheck::Result::absent;

    if (check.isUsable())
        return std::make_unique<juce::PropertiesFile>(check.file, options);

    options.doNotSave = true;
    return std::make_unique<juce::PropertiesFile>(juce::File(), options);
}

class ZororevaVevuStandaloneApp final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return juce::CharPointer_UTF8(JucePlugin_Name); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted(const juce::String&) override {}

    void initialise(const juce::String&) override
    {
        settings = openSettings(settingsOptions(getApplicationName()));
        mainWindow = createWindow();
        mainWindow->setVisible(true);
    }

    void shutdown() override
    {
        savePluginState();
        mainWindow = nullptr;
        settings = nullptr;
    }

    void systemRequestedQuit() override
    {
        savePluginState();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay(100,
                                        []
                                        {
                                            if (auto* app = juce::JUCEApplicationBase::getInstance())
                                                app->systemRequestedQuit();
                                        });
        }
        else
        {
            quit();
        }
    }

private:
    // The window JUCE's own app opens. The product names no preferred channel configurations: the
    // processor's own bus layouts decide.
    std::unique_ptr<juce::StandaloneFilterWindow> createWindow()
    {
        return std::make_unique<juce::StandaloneFilterWindow>(
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId),
            settings.get(), false);
    }

    void savePluginState()
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();
    }

    // Declared first: a signal that comes while the app starts waits in the pipe for the event loop.
    QuitSignals quitSignals{[this] { systemRequestedQuit(); }};
    // Declared before the window, which keeps a pointer to them.
    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
};
} // namespace

JUCE_CREATE_APPLICATION_DEFINE(ZororevaVevuStandaloneApp)
