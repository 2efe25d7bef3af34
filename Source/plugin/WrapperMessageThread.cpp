// JUCE declares its X11 classes (XWindowSystem, X11Symbols) only together with the X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "plugin/WrapperMessageThread.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <dlfcn.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <atomic>

namespace zoro
{
namespace
{
bool isWrapperThread(const juce::Thread* thread)
{
    return thread != nullptr && thread->getThreadName() == "JUCE Plugin Message Thread";
}

// The display given our handlers, its connection's descriptor while the connection is in the loop, and the
// process's I/O error handler before ours. Written on the message thread; the handlers read them on the
// thread whose call finds a connection broken.
std::atomic<::Display*> guardedDisplay{nullptr};
std::atomic<int> guardedConnection{-1};
XIOErrorHandler previousIOErrorHandler = nullptr;

// Xlib has one I/O error handler for the whole process, and its default ends the process. For our display
// it returns, so that the display's exit handler runs next; any other display goes on to the handler that
// was there before ours, as if we had never been.
int onIOError(::Display* display)
{
    if (display == guardedDisplay.load())
        return 0;
    return previousIOErrorHandler != nullptr ? previousIOErrorHandler(display) : 0;
}

// Xlib calls this once for the display, after the I/O error handler. Returning instead of exiting keeps the
// host alive; Xlib's later calls on the display return at once.
void keepHostAlive(::Display* display, void*)
{
    // Xlib took the display's lock for the handlers, expecting the process to end; JUCE takes it once more
    // when it closes the display, on another thread.
    juce::X11Symbols::getInstance()->xUnlockDisplay(display);

    // On the message thread the connection leaves the loop, which would otherwise find it ready for ever.
    // Anywhere else it is JUCE closing the display at shutdown, which takes the connection out itself.
    const int connection = guardedConnection.exchange(-1);
    if (connection >= 0 && juce::MessageManager::existsAndIsCurrentThread())
        juce::LinuxEventLoop::unregisterFdCallback(connection);
}

// Gives the display that JUCE has opened our handlers (libX11 1.7 and later have the exit handler).
// Message thread.
void guardDisplay()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr || display == guardedDisplay.load())
        return;

    // JUCE has loaded libX11 itself, so no link dependency is needed for the one function it lacks.
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (xlib == nullptr)
        return;

    if (auto* setExitHandler =
            reinterpret_cast<decltype(&XSetIOErrorExitHandler)>(dlsym(xlib, "XSetIOErrorExitHandler")))
    {
        auto* x11 = juce::X11Symbols::getInstance();
        setExitHandler(display, keepHostAlive, nullptr);
        guardedConnection = x11->xConnectionNumber(display);
        guardedDisplay = display;
        if (previousIOErrorHandler == nullptr)
            previousIOErrorHandler = x11->xSetIOErrorHandler(onIOError);
    }
    dlclose(xlib);
}

// Hands the process's I/O error handler back, unless another has been set over ours since.
void releaseDisplay()
{
    if (guardedDisplay.exchange(nullptr) == nullptr)
        return;

    if (auto* x11 = juce::X11Symbols::getInstanceWithoutCreating())
        if (auto* current = x11->xSetIOErrorHandler(previousIOErrorHandler); current != onIOError)
            x11->xSetIOErrorHandler(current);
    previousIOErrorHandler = nullptr;
    guardedConnection = -1;
}
} // namespace

WrapperMessageThread::Descriptor::Descriptor() : fd(eventfd(1, EFD_NONBLOCK | EFD_CLOEXEC)) {}

WrapperMessageThread::Descriptor::~Descriptor()
{
    if (fd >= 0)
        close(fd);
}

WrapperMessageThread::WrapperMessageThread() : ready(std::make_shared<Descriptor>())
{
    if (ready->fd < 0)
        return;

    juce::LinuxEventLoop::registerFdCallback(ready->fd, [state = ready](int) { idle(*state); });
    startTimer(1000);
}

WrapperMessageThread::~WrapperMessageThread()
{
    if (ready->fd < 0)
        return;

    stopTimer();
    ready->inUse = false;
    juce::LinuxEventLoop::unregisterFdCallback(ready->fd);
    // A call that the loop began before may still wait in poll() on the message thread.
    while (ready->callsInProgress.load() > 0)
        juce::Thread::sleep(1);
    releaseDisplay();
}

void WrapperMessageThread::idle(Descriptor& ready)
{
    ++ready.callsInProgress;
    // Not in use: a loop that picked the callback before it was taken out calls it late.
    if (ready.inUse)
    {
        auto* thread = juce::Thread::getCurrentThread();
        if (!isWrapperThread(thread))
        {
            // A loop that a host drives returns when nothing is ready: the descriptor must not be.
            eventfd_t count = 0;
            eventfd_read(ready.fd, &count);
        }
        else
        {
            guardDisplay();

            std::array<pollfd, 16> descriptors{};
            nfds_t numDescriptors = 0;
            for (const int descriptor : juce::LinuxEventLoopInternal::getRegisteredFds())
                if (descriptor != ready.fd && numDescriptors < descriptors.size())
                    descriptors[numDescriptors++] = {descriptor, POLLIN, 0};

            if (!thread->threadShouldExit())
                poll(descriptors.data(), numDescriptors, kPollTimeoutMs);
        }
    }
    --ready.callsInProgress;
}

void WrapperMessageThread::timerCallback()
{
    if (isWrapperThread(juce::Thread::getCurrentThread()))
        eventfd_write(ready->fd, 1);
}
} // namespace zoro
