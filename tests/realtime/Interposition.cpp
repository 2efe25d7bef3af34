// Replacements for the allocator and the pthread lock calls. Defined in the executable, they take the place
// of glibc's and libstdc++'s for every caller in the process, JUCE and the shared code included. The real
// allocator is reached through glibc's __libc_* entry points, the real locks through dlsym(RTLD_NEXT).
#include "Interposition.h"

#include <dlfcn.h>
#include <pthread.h>

#include <cerrno>
#include <cstdlib>
#include <new>
#include <sstream>

// Puts counting wrappers in front of the allocator and the pthread lock calls. Each wrapper passes
// its own return address to a shared counting step, which records only while the current thread
// has a section open, and then forwards to the real function. The section flag and the report are
// per thread, so threads neither see nor disturb each other's counts. Opening a section clears the
// report, closing it only stops the counting, and the report can then be turned into text.
extern "C"
{
    void* __libc_malloc(std::size_t size);
    void* __libc_calloc(std::size_t count, std::size_t size);
    void* __libc_realloc(void* pointer, std::size_t size);
    void* __libc_memalign(std::size_t alignment, std::size_t size);
    void __libc_free(void* pointer);
}

namespace
{
// Plain thread-locals without constructors: safe to touch from inside malloc.
thread_local bool tlsInSection = false;
// Outlives the section that filled it: the figures stay until the same thread opens another
// section.
thread_local realtime::Report tlsReport;

// Runs inside malloc and the lock calls, so it must neither allocate nor lock itself, or it would
// re-enter the wrappers. It touches only thread-local plain data.
inline void note(realtime::CallKind kind, void* caller)
{
    if (!tlsInSection)
        return;
    switch (kind)
    {
        case realtime::CallKind::allocation: ++tlsReport.allocations; break;
        case realtime::CallKind::release: ++tlsReport.releases; break;
        case realtime::CallKind::lock: ++tlsReport.locks; break;
    }
    // The counts go on after the caller list is full. Ten allocations in a section give
    // allocations == 10 but numCallers == 8, with the first eight addresses kept.
    if (tlsReport.numCallers < realtime::Report::kMaxCallers)
        tlsReport.callers[tlsReport.numCallers++] = caller;
}

template <typename Function>
Function realFunction(const char* name)
{
    // RTLD_NEXT searches the objects after this one. An ordinary lookup by name would find the
    // replacement in the executable, which would then call itself without end.
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using MutexFunction = int (*)(pthread_mutex_t*);
using RwlockFunction = int (*)(pthread_rwlock_t*);

// Looked up on first use (static initialisers elsewhere may lock before this file's would run).
template <typename Function>
Function resolved(Function& cache, const char* name)
{
    // Null means not looked up yet; once the pointer is filled, later calls skip dlsym.
    if (cache == nullptr)
        cache = realFunction<Function>(name);
    return cache;
}

MutexFunction realMutexLock = nullptr;
MutexFunction realMutexTrylock = nullptr;
RwlockFunction realRdlock = nullptr;
RwlockFunction realWrlock = nullptr;

void* allocateOrThrow(std::size_t size, void* caller)
{
    note(realtime::CallKind::allocation, caller);
    // operator new must return a non-null pointer even for zero bytes, so one byte is requested
    // and null can only mean failure.
    if (void* pointer = __libc_malloc(size == 0 ? 1 : size))
        return pointer;
    throw std::bad_alloc();
}

void* allocateAlignedOrThrow(std::size_t size, std::align_val_t alignment, void* caller)
{
    note(realtime::CallKind::allocation, caller);
    if (void* pointer = __libc_memalign(static_cast<std::size_t>(alignment), size == 0 ? 1 : size))
        return pointer;
    throw std::bad_alloc();
}

// Shared by free and every operator delete. This works because all the allocation wrappers take
// their memory from the same glibc heap, aligned blocks included.
void release(void* pointer, void* caller)
{
    // Releasing null is a no-op, so it isn't counted, though it is still forwarded.
    if (pointer != nullptr)
        note(realtime::CallKind::release, caller);
    __libc_free(pointer);
}
} // namespace

// A macro, because it must expand in the body of the replacement itself: there, level 0 is the
// code that called malloc or new. Inside a helper it could give an address in this file instead.
#define ZORO_CALLER __builtin_return_address(0)

extern "C"
{
    void* malloc(std::size_t size)
    {
        note(realtime::CallKind::allocation, ZORO_CALLER);
        return __libc_malloc(size);
    }

    void* calloc(std::size_t count, std::size_t size)
    {
        note(realtime::CallKind::allocation, ZORO_CALLER);
        return __libc_calloc(count, size);
    }

    void* realloc(void* pointer, std::size_t size)
    {
        // Counts as one allocation whatever the call does, including shrinking, moving or freeing
        // the block; it never adds to releases.
        note(realtime::CallKind::allocation, ZORO_CALLER);
        return __libc_realloc(pointer, size);
    }

    void free(void* pointer) { release(pointer, ZORO_CALLER); }

    void* memalign(std::size_t alignment, std::size_t size)
    {
        note(realtime::CallKind::allocation, ZORO_CALLER);
        return __libc_memalign(alignment, size);
    }

    void* aligned_alloc(std::size_t alignment, std::size_t size)
    {
        note(realtime::CallKind::allocation, ZORO_CALLER);
        return __libc_memalign(alignment, size);
    }

    int posix_memalign(void** result, std::size_t alignment, std::size_t size)
    {
        // Counted before the arguments are checked, so a rejected or failed request shows up in
        // the report too.
        note(realtime::CallKind::allocation, ZORO_CALLER);
        // The alignment must be a power of two and at least a pointer's size. For 24, 24 & 23 is
        // 16, so it is refused; for 32, 32 & 31 is 0, so it passes. Errors are returned, and
        // *result is written only on success.
        if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        void* pointer = __libc_memalign(alignment, size);
        if (pointer == nullptr)
            return ENOMEM;
        *result = pointer;
        return 0;
    }

    int pthread_mutex_lock(pthread_mutex_t* mutex)
    {
        note(realtime::CallKind::lock, ZORO_CALLER);
        return resolved(realMutexLock, "pthread_mutex_lock")(mutex);
    }

    int pthread_mutex_trylock(pthread_mutex_t* mutex)
    {
        // An attempt counts even if the mutex turns out to be busy.
        note(realtime::CallKind::lock, ZORO_CALLER);
        return resolved(realMutexTrylock, "pthread_mutex_trylock")(mutex);
    }

    int pthread_rwlock_rdlock(pthread_rwlock_t* lock)
    {
        note(realtime::CallKind::lock, ZORO_CALLER);
        return resolved(realRdlock, "pthread_rwlock_rdlock")(lock);
    }

    int pthread_rwlock_wrlock(pthread_rwlock_t* lock)
    {
        note(realtime::CallKind::lock, ZORO_CALLER);
        return resolved(realWrlock, "pthread_rwlock_wrlock")(lock);
    }
}

void* operator new(std::size_t size) { return allocateOrThrow(size, ZORO_CALLER); }
void* operator new[](std::size_t size) { return allocateOrThrow(size, ZORO_CALLER); }
// The nothrow forms report failure by returning null, so they bypass the throwing helpers.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    note(realtime::CallKind::allocation, ZORO_CALLER);
    return __libc_malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    note(realtime::CallKind::allocation, ZORO_CALLER);
    return __libc_malloc(size == 0 ? 1 : size);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return allocateAlignedOrThrow(size, alignment, ZORO_CALLER);
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return allocateAlignedOrThrow(size, alignment, ZORO_CALLER);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    note(realtime::CallKind::allocation, ZORO_CALLER);
    return __libc_memalign(static_cast<std::size_t>(alignment), size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    note(realtime::CallKind::allocation, ZORO_CALLER);
    return __libc_memalign(static_cast<std::size_t>(alignment), size == 0 ? 1 : size);
}

void operator delete(void* pointer) noexcept { release(pointer, ZORO_CALLER); }
void operator delete[](void* pointer) noexcept { release(pointer, ZORO_CALLER); }
// The size and alignment arguments of the delete forms are ignored, as glibc finds the block from
// its pointer alone.
void operator delete(void* pointer, std::size_t) noexcept { release(pointer, ZORO_CALLER); }
void operator delete[](void* pointer, std::size_t) noexcept { release(pointer, ZORO_CALLER); }
void operator delete(void* pointer, const std::nothrow_t&) noexcept { release(pointer, ZORO_CALLER); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { release(pointer, ZORO_CALLER); }
void operator delete(void* pointer, std::align_val_t) noexcept { release(pointer, ZORO_CALLER); }
void operator delete[](void* pointer, std::align_val_t) noexcept { release(pointer, ZORO_CALLER); }
void operator delete(void* pointer, std::size_t, std::align_val_t) noexcept { release(pointer, ZORO_CALLER); }
void operator delete[](void* pointer, std::size_t, std::align_val_t) noexcept { release(pointer, ZORO_CALLER); }
void operator delete(void* pointer, std::align_val_t, const std::nothrow_t&) noexcept
{
    release(pointer, ZORO_CALLER);
}
void operator delete[](void* pointer, std::align_val_t, const std::nothrow_t&) noexcept
{
    release(pointer, ZORO_CALLER);
}

namespace realtime
{
// The state belongs to the thread, not to this object, so keep one section open per thread at a
// time: a second would clear the first's counts, and its end would stop the counting for both.
RealtimeSection::RealtimeSection()
{
    tlsReport = Report{};
    tlsInSection = true;
}

RealtimeSection::~RealtimeSection() { tlsInSection = false; }

// Reads the calling thread's report, so call it on the thread that opened the section.
Report RealtimeSection::report() const { return tlsReport; }

std::string describeCallers(const Report& report)
{
    std::ostringstream text;
    for (int i = 0; i < report.numCallers; ++i)
    {
        // Zeroed so that when dladdr fails, both names are null and only the bare address is
        // printed. If the object is known but no symbol matches, its file name is used.
        Dl_info info{};
        text << "  called from " << report.callers[i];
        if (dladdr(report.callers[i], &info) != 0 && info.dli_sname != nullptr)
            text << " in " << info.dli_sname;
        else if (info.dli_fname != nullptr)
            text << " in " << info.dli_fname;
        text << '\n';
    }
    return text.str();
}
} // namespace realtime

// Resolve the real lock functions early, before any test thread starts.
__attribute__((constructor(101))) static void resolveRealLockFunctions()
{
    // Priorities up to 100 are reserved for the implementation, so 101 is the earliest available
    // here. Filling the pointers now also keeps the dlsym lookups out of any later section.
    resolved(realMutexLock, "pthread_mutex_lock");
    resolved(realMutexTrylock, "pthread_mutex_trylock");
    resolved(realRdlock, "pthread_rwlock_rdlock");
    resolved(realWrlock, "pthread_rwlock_wrlock");
}
