#pragma once

#include <cstdint>
#include <string>

// Catches allocations and locks on a real-time thread. A program linking this replaces malloc, calloc,
// realloc, free, the aligned allocators, operator new/delete and the pthread lock calls for every caller in
// the process: the product and JUCE when they are linked in (the real-time test), or the plug-in modules a
// host loads, which resolve these symbols to the host first (the validator, which exports them). Only the
// thread that holds a Scope counts, so other threads run freely. No JUCE and no product code.
namespace RealtimeGuard
{
// One place that allocated, freed or locked, and how often.
struct CallSite
{
    const void* address = nullptr; // return address into the caller
    std::uint64_t allocations = 0; // malloc, calloc, realloc, the memalign family, operator new
    std::uint64_t frees = 0;       // free, operator delete (of a non-null pointer)
    std::uint64_t locks = 0;       // pthread_mutex_lock and trylock, pthread_rwlock_rdlock and wrlock
};

inline constexpr int kMaxCallSites = 32;

// The calls counted, by call site; sites beyond kMaxCallSites are added to the last one.
struct Violations
{
    CallSite sites[kMaxCallSites];
    int numSites = 0;

    std::uint64_t allocations() const;
    std::uint64_t frees() const;
    std::uint64_t locks() const;
    std::uint64_t total() const;
    void add(const Violations& other);
};

enum class Callers
{
    all,               // every call, the program's own included
    outsideTheProgram, // only calls from shared objects: a host's own code works around the plug-in's
};

// Counts on this thread from construction to destruction; scopes do not nest.
class Scope
{
public:
    explicit Scope(Callers counted = Callers::all);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

// What this thread's scopes have counted since the last reset.
Violations violationsOnThisThread();
void resetThisThread();

// True when the replacements are the ones the process uses (a sanitizer or a static link would bypass them).
bool isActive();

// The call sites, one a line, with the function or module each is in (call outside a scope: it allocates).
std::string describe(const Violations& violations);
} // namespace RealtimeGuard
