#pragma once

#include <cstdint>

// Catches allocations and locks on the audio thread. The validator's executable replaces malloc, calloc,
// realloc, free, operator new/delete and pthread_mutex_lock; the plug-in modules it loads resolve these
// symbols to the executable first, so every call made inside a processing call is seen, JUCE's own
// included. Only the thread that holds a RealtimeGuard::Scope counts, so other threads run freely.
namespace RealtimeGuard
{
// One place in a plug-in module that allocated, freed or locked, and how often.
struct CallSite
{
    const void* address = nullptr; // return address into the caller
    std::uint64_t allocations = 0; // malloc, calloc, realloc, operator new
    std::uint64_t frees = 0;       // free, operator delete
    std::uint64_t locks = 0;       // pthread_mutex_lock
};

inline constexpr int kMaxCallSites = 32;

// Calls made from outside the validator's own image (JUCE's hosting code, which works around the call
// into the plug-in, is the host's business); sites beyond kMaxCallSites are added to the last one.
struct Violations
{
    CallSite sites[kMaxCallSites];
    int numSites = 0;

    std::uint64_t total() const;
    void add(const Violations& other);
};

// Counts on this thread from construction to destruction; scopes do not nest.
class Scope
{
public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

// What this thread's scopes have counted since the last reset.
Violations violationsOnThisThread();
void resetThisThread();

// True when the replacements are the ones the process uses (a sanitizer or a static link would bypass them).
bool isActive();
} // namespace RealtimeGuard
