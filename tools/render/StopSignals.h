#pragma once

#include <atomic>

// Ctrl-C, a kill, a hang-up and the other signals that would end the program stop a render at its next
// block, so that its temporary files go and every OUTPUT is left as it was. A second one in quick
// succession ends the program at once, and so does a crash, each after removing the temporary files
// itself. SIGPIPE and SIGXFSZ are ignored: a closed stderr or a file-size limit makes a write fail, and
// the tool says so, rather than killing it in the middle of a file.
namespace StopSignals
{
void install();
// True once a stop signal has arrived.
const std::atomic<bool>& stopRequested();
} // namespace StopSignals

// The temporary files being written, kept where a signal handler can reach them without a lock or an
// allocation. There is room for more files than the tool ever writes at once.
inline constexpr int kMaximumTemporaryFiles = 1024;

// Registers the path of a temporary file, before the file is made; returns the registration, or -1 when
// there is no room or the path is too long.
int registerTemporaryFile(const char* path);
// Forgets a registration, once the file has been renamed into place or removed.
void unregisterTemporaryFile(int registration);
