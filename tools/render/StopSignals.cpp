#include "StopSignals.h"

#include <climits>
#include <csignal>
#include <cstring>
#include <iterator>
#include <unistd.h>

namespace
{
constexpr int kInterruptedExitCode = 130;

// One registered path. Its sequence number is odd while the path changes, so a handler that finds the
// same even number before and after copying it knows the copy is whole (a sequence lock).
struct Registration
{
    std::atomic<bool> used{false};
    std::atomic<unsigned> sequence{0};
    char path[PATH_MAX] = {};
};

Registration registrations[kMaximumTemporaryFiles];

std::atomic<bool> stopFlag{false};
std::atomic<int> stopSignalsReceived{0};

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<unsigned>::is_always_lock_free &&
                  std::atomic<int>::is_always_lock_free,
              "the signal handlers need lock-free atomics");

// Only async-signal-safe calls from here on: this runs inside signal handlers.
void removeTemporaryFiles()
{
    for (auto& registration : registrations)
    {
        if (!registration.used.load())
            continue;
        const auto before = registration.sequence.load();
        char path[PATH_MAX];
        std::memcpy(path, registration.path, sizeof(path));
        if ((before & 1) == 0 && registration.sequence.load() == before && path[0] != '\0')
            ::unlink(path);
    }
}

extern "C" void onStopSignal(int)
{
    stopFlag.store(true);
    if (stopSignalsReceived.fetch_add(1) == 0)
        return;

    removeTemporaryFiles();
    static constexpr char message[] = "zororeva-vevu-render: interrupted; OUTPUT was left as it was\n";
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, message, sizeof(message) - 1);
    ::_exit(kInterruptedExitCode);
}

// Runs once (SA_RESETHAND): on return the fault happens again, or abort() raises again, and the default
// action ends the program as it would have without this handler.
extern "C" void onCrash(int)
{
    removeTemporaryFiles();
}

void handle(const int* signals, size_t count, void (*handler)(int), int flags)
{
    struct sigaction action
    {
    };
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < count; ++i)
        sigaction(signals[i], &action, nullptr);
}
} // namespace

namespace StopSignals
{
void install()
{
    static constexpr int stopSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,  SIGUSR1,
                                          SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM};
    static constexpr int crashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS};
    static constexpr int ignoredSignals[] = {SIGPIPE, SIGXFSZ};

    handle(stopSignals, std::size(stopSignals), onStopSignal, SA_RESTART);
    handle(crashSignals, std::size(crashSignals), onCrash, SA_RESETHAND);
    handle(ignoredSignals, std::size(ignoredSignals), SIG_IGN, 0);
}

const std::atomic<bool>& stopRequested()
{
    return stopFlag;
}
} // namespace StopSignals

int registerTemporaryFile(const char* path)
{
    const auto length = std::strlen(path);
    if (length == 0 || length >= PATH_MAX)
        return -1;

    for (int i = 0; i < kMaximumTemporaryFiles; ++i)
    {
        auto& registration = registrations[i];
        bool expected = false;
        if (!registration.used.compare_exchange_strong(expected, true))
            continue;
        registration.sequence.fetch_add(1);
        std::memcpy(registration.path, path, length + 1);
        registration.sequence.fetch_add(1);
        return i;
    }
    return -1;
}

void unregisterTemporaryFile(int index)
{
    if (index < 0 || index >= kMaximumTemporaryFiles)
        return;
    auto& registration = registrations[index];
    registration.sequence.fetch_add(1);
    registration.path[0] = '\0';
    registration.sequence.fetch_add(1);
    registration.used.store(false);
}
