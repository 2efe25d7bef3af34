// The replacements are defined in the program, so they take the place of glibc's and libstdc++'s for every
// caller that binds to the program first. The real allocator is reached through glibc's __libc_* entry
// points, the real locks through dlsym(RTLD_NEXT).
#include "RealtimeGuard.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <new>
#include <pthread.h>
#include <sstream>

// glibc exports these without declaring them in its public headers. The replacements must call
// them rather than malloc or free, which would lead straight back into the replacements.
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
// Plain thread-local data with constant initialisers: reading it needs no allocation or lock.
thread_local bool armed = false;
// When set, calls made directly from the program's own code are not counted, just those from
// shared libraries.
thread_local bool skipTheProgram = false;
// Counts outlive a Scope and add up over several of them until resetThisThread() clears them.
thread_local RealtimeGuard::Violations counted;

// A half-open address range; the default, 0 to 0, contains no address.
struct ImageRange
{
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;

    bool contains(const void* address) const
    {
        const auto value = reinterpret_cast<std::uintptr_t>(address);
        return value >= begin && value < end;
    }
};

// The program's own image, the first entry the loader lists.
ImageRange findProgramImage()
{
    ImageRange range;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data)
        {
            auto& found = *static_cast<ImageRange*>(data);
            for (int i = 0; i < info->dlpi_phnum; ++i)
            {
                const auto& header = info->dlpi_phdr[i];
                if (header.p_type != PT_LOAD)
                    continue;
                // Segment addresses are relative to the load address. The result spans from the
                // lowest start to the highest end, gaps included: 0x1000–0x3000 and 0x5000–0x6000
                // give 0x1000–0x6000.
                const auto begin = info->dlpi_addr + header.p_vaddr;
                const auto end = begin + header.p_memsz;
                found.begin = found.begin == 0 ? begin : std::min<std::uintptr_t>(found.begin, begin);
                found.end = std::max<std::uintptr_t>(found.end, end);
            }
            // A nonzero result stops the iteration, so the shared libraries that follow do not
            // widen the range.
            return 1;
        },
        &range);
    return range;
}

const ImageRange programImage = findProgramImage();

enum class Kind
{
    allocation,
    release,
    lock
};

// Runs inside malloc, free and the lock functions, so it must not allocate or lock itself: it
// touches just thread-local data and a fixed array.
void note(Kind kind, const void* caller) noexcept
{
    if (!armed || (skipTheProgram && programImage.contains(caller)))
        return;

    int index = 0;
    // One entry per calling address, found by linear search; a repeated call from the same place
    // raises that entry's counts.
    while (index < counted.numSites && counted.sites[index].address != caller)
        ++index;

    if (index == counted.numSites)
    {
        // Once the table is full, further call sites are added to the last entry. The totals stay
        // exact, but that entry's address then stands for several callers.
        if (counted.numSites < RealtimeGuard::kMaxCallSites)
            counted.sites[counted.numSites++].address = caller;
        else
            index = RealtimeGuard::kMaxCallSites - 1;
    }

    auto& site = counted.sites[index];
    switch (kind)
    {
        case Kind::allocation:
            ++site.allocations;
            break;
        case Kind::release:
            ++site.frees;
            break;
        case Kind::lock:
            ++site.locks;
            break;
    }
}

void* allocate(std::size_t size, const void* caller) noexcept
{
    note(Kind::allocation, caller);
    // operator new must return a non-null pointer even for zero bytes, while malloc(0) may return
    // null; hence at least one byte.
    return __libc_malloc(size == 0 ? 1 : size);
}

void* allocateAligned(std::size_t size, std::align_val_t alignment, const void* caller) noexcept
{
    note(Kind::allocation, caller);
    return __libc_memalign(static_cast<std::size_t>(alignment), size == 0 ? 1 : size);
}

void* orThrow(void* pointer)
{
    if (pointer == nullptr)
        throw std::bad_alloc();
    return pointer;
}

// Freeing null does nothing, so it is not counted as a violation.
void release(void* pointer, const void* caller) noexcept
{
    if (pointer != nullptr)
        note(Kind::release, caller);
    __libc_free(pointer);
}

// The real lock functions, looked up on first use (static initialisers elsewhere may lock before this
// file's would run) and early, before any thread of the program starts.
template<typename Object>
struct RealLock
{
    using Function = int (*)(Object*);

    const char* name;
    // Two threads may both find this empty and look the name up; they store the same address, so
    // no lock is needed, and taking one here would re-enter the replacement.
    std::atomic<Function> function{nullptr};

    Function resolved()
    {
        auto found = function.load(std::memory_order_acquire);
        if (found == nullptr)
        {
            // RTLD_NEXT searches the objects after this one, so it finds the library's function
            // instead of the replacement of the same name below.
            found = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
            function.store(found, std::memory_order_release);
        }
        return found;
    }
};

// Constant-initialised, so the names are in place even when another static initialiser locks
// first.
RealLock<pthread_mutex_t> realMutexLock{"pthread_mutex_lock"};
RealLock<pthread_mutex_t> realMutexTrylock{"pthread_mutex_trylock"};
RealLock<pthread_rwlock_t> realRdlock{"pthread_rwlock_rdlock"};
RealLock<pthread_rwlock_t> realWrlock{"pthread_rwlock_wrlock"};

// 101 is the earliest priority open to applications; lower ones are reserved. Resolving here keeps
// the symbol lookup out of a guarded audio callback.
__attribute__((constructor(101))) void resolveRealLockFunctions()
{
    realMutexLock.resolved();
    realMutexTrylock.resolved();
    realRdlock.resolved();
    realWrlock.resolved();
}

// Counts the attempt before making it, so a trylock that finds the mutex busy counts too. The real
// function's result is passed on unchanged.
template<typename Object>
int lock(RealLock<Object>& real, Object* object, const void* caller)
{
    note(Kind::lock, caller);
    return real.resolved()(object);
}
} // namespace

// The return address of the replaced function: where its caller called it.
#define ZORO_CALLER __builtin_extract_return_addr(__builtin_return_address(0))

// Each replacement must expand ZORO_CALLER in its own body: inside a shared helper it could yield
// an address in this file, and the call sites would merge.
extern "C"
{
    void* malloc(std::size_t size)
    {
        note(Kind::allocation, ZORO_CALLER);
        return __libc_malloc(size);
    }

    void* calloc(std::size_t count, std::size_t size)
    {
        note(Kind::allocation, ZORO_CALLER);
        return __libc_calloc(count, size);
    }

    void* realloc(void* pointer, std::size_t size)
    {
        // Counted as one allocation whatever it does, even when the block shrinks or stays in
        // place; no release is recorded.
        note(Kind::allocation, ZORO_CALLER);
        return __libc_realloc(pointer, size);
    }

    void free(void* pointer)
    {
        release(pointer, ZORO_CALLER);
    }

    void* memalign(std::size_t alignment, std::size_t size)
    {
        note(Kind::allocation, ZORO_CALLER);
        return __libc_memalign(alignment, size);
    }

    void* aligned_alloc(std::size_t alignment, std::size_t size)
    {
        note(Kind::allocation, ZORO_CALLER);
        return __libc_memalign(alignment, size);
    }

    int posix_memalign(void** result, std::size_t alignment, std::size_t size)
    {
        note(Kind::allocation, ZORO_CALLER);
        // The alignment must be a power of two no smaller than a pointer: 32 & 31 is 0 and passes,
        // 24 & 23 is 16 and is refused. A refused call has already been counted.
        if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        void* pointer = __libc_memalign(alignment, size);
        // Errors are returned, and the caller's pointer stays untouched on failure.
        if (pointer == nullptr)
            return ENOMEM;
        *result = pointer;
        return 0;
    }

    // The lock replacements record acquisitions; unlocking is not counted.
    int pthread_mutex_lock(pthread_mutex_t* mutex)
    {
        return lock(realMutexLock, mutex, ZORO_CALLER);
    }
    int pthread_mutex_trylock(pthread_mutex_t* mutex)
    {
        return lock(realMutexTrylock, mutex, ZORO_CALLER);
    }
    int pthread_rwlock_rdlock(pthread_rwlock_t* rwlock)
    {
        return lock(realRdlock, rwlock, ZORO_CALLER);
    }
    int pthread_rwlock_wrlock(pthread_rwlock_t* rwlock)
    {
        return lock(realWrlock, rwlock, ZORO_CALLER);
    }
}

// The new operators reach glibc directly instead of through malloc, so one new expression counts
// once and is charged to the code that contains it.
void* operator new(std::size_t size)
{
    return orThrow(allocate(size, ZORO_CALLER));
}
void* operator new[](std::size_t size)
{
    return orThrow(allocate(size, ZORO_CALLER));
}
// The nothrow forms hand a null result back instead of throwing.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size, ZORO_CALLER);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size, ZORO_CALLER);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return orThrow(allocateAligned(size, alignment, ZORO_CALLER));
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return orThrow(allocateAligned(size, alignment, ZORO_CALLER));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateAligned(size, alignment, ZORO_CALLER);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateAligned(size, alignment, ZORO_CALLER);
}

// Plain, array, sized and aligned deletes can share one release path: all the new operators above
// take their memory from glibc's allocator, whose free needs neither size nor alignment.
void operator delete(void* pointer) noexcept
{
    release(pointer, ZORO_CALLER);
}
void operator delete[](void* pointer) noexcept
{
    release(pointer, ZORO_CALLER);
}
void operator delete(void* pointer, std::size_t) noexcept
{
    release(pointer, ZORO_CALLER);
}
void operator delete[](void* pointer, std::size_t) noexcept
{
    release(pointer, ZORO_CALLER);
}
void operator delete(void* pointer, const std::nothrow_t&) noexcept
{
    release(pointer, ZORO_CALLER);
}
void operator delete[](void* pointer, const std::nothrow_t&) noexcept
{
    release(pointer, ZORO_CALLER);
}
void operator delete(void* pointer, std::align_val_t) noexcept
{
    release(pointer, ZORO_CALLER);
}
void operator delete[](void* pointer, std::align_val_t) noexcept
{
    release(pointer, ZORO_CALLER);
}
void operator delete(void* pointer, std::size_t, std::align_val_t) noexcept
{
    release(pointer, ZORO_CALLER);
}
void operator delete[](void* pointer, std::size_t, std::align_val_t) noexcept
{
    release(pointer, ZORO_CALLER);
}
void operator delete(void* pointer, std::align_val_t, const std::nothrow_t&) noexcept
{
    release(pointer, ZORO_CALLER);
}
void operator delete[](void* pointer, std::align_val_t, const std::nothrow_t&) noexcept
{
    release(pointer, ZORO_CALLER);
}

namespace RealtimeGuard
{
namespace
{
// Adds up one column of the table, chosen by the callable, over the entries in use.
template<typename Count>
std::uint64_t sum(const Violations& violations, Count count)
{
    std::uint64_t result = 0;
    for (int i = 0; i < violations.numSites; ++i)
        result += count(violations.sites[i]);
    return result;
}
} // namespace

std::uint64_t Violations::allocations() const
{
    return sum(*this, [](const CallSite& site) { return site.allocations; });
}

std::uint64_t Violations::frees() const
{
    return sum(*this, [](const CallSite& site) { return site.frees; });
}

std::uint64_t Violations::locks() const
{
    return sum(*this, [](const CallSite& site) { return site.locks; });
}

std::uint64_t Violations::total() const
{
    return allocations() + frees() + locks();
}

// Merges by address, for instance to combine the counts of several threads: A with 2 allocations
// plus another table's A with 3 and B with 1 gives A 5 and B 1.
void Violations::add(const Violations& other)
{
    for (int i = 0; i < other.numSites; ++i)
    {
        const auto& site = other.sites[i];
        int index = 0;
        while (index < numSites && sites[index].address != site.address)
            ++index;

        if (index == numSites)
        {
            // Overflow goes to the last entry, as in note(), so totals survive the merge.
            if (numSites == kMaxCallSites)
            {
                index = kMaxCallSites - 1;
            }
            else
            {
                sites[index] = site;
                // The copy is wanted for its address; without zeroing, the additions below would
                // count a new site twice.
                sites[index].allocations = sites[index].frees = sites[index].locks = 0;
                ++numSites;
            }
        }

        sites[index].allocations += site.allocations;
        sites[index].frees += site.frees;
        sites[index].locks += site.locks;
    }
}

// Arms the calling thread alone; other threads remain uncounted. Earlier counts are kept, so reset
// first for a fresh measurement.
Scope::Scope(Callers callers)
{
    skipTheProgram = callers == Callers::outsideTheProgram;
    armed = true;
}

Scope::~Scope()
{
    // Disarms outright rather than restoring an earlier state, so use one scope at a time on a
    // thread.
    armed = false;
}

Violations violationsOnThisThread()
{
    // Returns a copy, which later calls on this thread do not change.
    return counted;
}

void resetThisThread()
{
    counted = {};
}

// Clears this thread's counts before and after the probe and leaves it disarmed, so call it before
// a measurement, not during one.
bool isActive()
{
    // strdup allocates from inside libc, outside the program's image, as a plug-in's call would.
    resetThisThread();
    {
        Scope scope(Callers::outsideTheProgram);
        // The free is called from the program and therefore skipped; the allocation inside strdup
        // is what must show up.
        std::free(strdup("probe"));
    }
    const auto seen = violationsOnThisThread();
    resetThisThread();
    return seen.allocations() >= 1;
}

// Builds strings and so allocates: call it after the scope has ended.
std::string describe(const Violations& violations)
{
    std::ostringstream text;
    for (int i = 0; i < violations.numSites; ++i)
    {
        const auto& site = violations.sites[i];
        // Zeroed so that both names are null when dladdr finds nothing; the line then ends with
        // the bare address.
        Dl_info info{};
        text << "  " << site.allocations << " allocations, " << site.frees << " frees, " << site.locks
             << " locks from " << site.address;
        // Prefers the nearest exported symbol; an address in a library without a matching one is
        // described by the library's file name.
        if (dladdr(site.address, &info) != 0 && info.dli_sname != nullptr)
            text << " in " << info.dli_sname;
        else if (info.dli_fname != nullptr)
            text << " in " << info.dli_fname;
        text << '\n';
    }
    return text.str();
}
} // namespace RealtimeGuard
