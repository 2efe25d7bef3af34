// Waits until a window manager manages the X display in $DISPLAY: it maps a small window of its own and
// waits until that window is reparented into a frame, which a reparenting window manager such as twm does
// with every top-level window, also with those mapped before it started. Written for run-on-display.sh.
//
// Usage: zoro-window-manager-probe [--timeout SECONDS] [--pid PID]
// Exit status: 0 managed, 2 no display (or it closed), 3 process PID (the window manager) ended first,
// 4 not managed within the timeout (10 s), 64 wrong arguments.

#include <X11/Xlib.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
enum ExitStatus
{
    managed = 0,
    noDisplay = 2,
    managerEnded = 3,
    timedOut = 4,
    wrongArguments = 64
};

// A process that has ended is either gone or a zombie that its parent has not reaped yet; /proc/PID/stat
// tells the two from a live one by the state letter after the command name in parentheses.
bool processIsAlive(long pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string text{std::istreambuf_iterator<char>(stat), std::istreambuf_iterator<char>()};
    const auto end = text.rfind(')');
    return end != std::string::npos && end + 2 < text.size() && text[end + 2] != 'Z' && text[end + 2] != 'X';
}

int onDisplayClosed(Display*)
{
    std::fprintf(stderr, "the X display closed\n");
    std::exit(noDisplay);
}

bool wasReparented(Display* display, Window window)
{
    while (XPending(display) > 0)
    {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == ReparentNotify && event.xreparent.window == window &&
            event.xreparent.parent != DefaultRootWindow(display))
            return true;
    }
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    double timeoutSeconds = 10.0;
    long pid = 0;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--timeout") == 0 && i + 1 < argc)
            timeoutSeconds = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--pid") == 0 && i + 1 < argc)
            pid = std::atol(argv[++i]);
        else
        {
            std::fprintf(stderr, "usage: %s [--timeout SECONDS] [--pid PID]\n", argv[0]);
            return wrongArguments;
        }
    }

    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        const char* name = std::getenv("DISPLAY");
        std::fprintf(stderr, "cannot open the X display '%s'\n", name != nullptr ? name : "");
        return noDisplay;
    }
    XSetIOErrorHandler(onDisplayClosed);

    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 16, 16, 0, 0, 0);
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);
    XFlush(display);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    int status = timedOut;
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (wasReparented(display, window))
        {
            status = managed;
            break;
        }
        if (pid > 0 && !processIsAlive(pid))
        {
            status = managerEnded;
            break;
        }
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, 50);
    }

    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return status;
}
