#pragma once

// Counting replacements of the allocator and of the pthread lock calls, active only on a thread that has
// opened a RealtimeSection. Outside a section every call goes straight to glibc.
#include <cstddef>
#include <string>

namespace realtime
{
enum class CallKind
{
    allocation, // malloc, calloc, realloc, memalign family, operator new
    release,    // free, operator delete (of a non-null pointer)
    lock        // pthread_mutex_lock / trylock, pthread_rwlock_rdlock / wrlock
};

struct Report
{
    int allocations = 0;
    int releases = 0;
    int locks = 0;
    static constexpr int kMaxCallers = 8;
    void* callers[kMaxCallers] = {}; // return addresses of the first forbidden calls
    int numCallers = 0;

    int total() const { return allocations + releases + locks; }
};

// Marks the calling thread as real-time while it lives, and collects what was called meanwhile.
class RealtimeSection
{
public:
    RealtimeSection();
    ~RealtimeSection();
    RealtimeSection(const RealtimeSection&) = delete;
    RealtimeSection& operator=(const RealtimeSection&) = delete;

    // What has been caught so far in this section.
    Report report() const;
};

// Names the callers of a report, one per line (call outside a section: it allocates).
std::string describeCallers(const Report& report);
} // namespace realtime
