#include "RealtimeGuard.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <new>
#include <pthread.h>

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
thread_local RealtimeGuard::Violations counted;

// The validator's own image: JUCE's hosting code allocates and locks inside processBlock around the call
// into the plug-in, which is the host's business, not the plug-in's. Calls made from it are not counted.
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

ImageRange findMainImage()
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
                const auto begin = info->dlpi_addr + header.p_vaddr;
                const auto end = begin + header.p_memsz;
                found.begin = found.begin == 0 ? begin : std::min<std::uintptr_t>(found.begin, begin);
                found.end = std::max<std::uintptr_t>(found.end, end);
            }
            return 1; // the first entry is the main program
        },
        &range);
    return range;
}

const ImageRange mainImage = findMainImage();

enum class Kind
{
    allocation,
    release,
    lock
};

// Never inlined, so that the return address it records is that of the replaced function's caller.
[[gnu::noinline]] void note(Kind kind, const void* caller) noexcept
{
    if (!armed || mainImage.contains(caller))
        return;

    int index = 0;
    while (index < counted.numSites && counted.sites[index].address != caller)
        ++index;

    if (index == counted.numSites)
    {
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

#define ZORO_CALLER __builtin_extract_return_addr(__builtin_return_address(0))

void* allocateOrThrow(std::size_t size)
{
    if (auto* pointer = __libc_malloc(size == 0 ? 1 : size))
        return pointer;
    throw std::bad_alloc();
}

void* allocateAlignedOrThrow(std::size_t size, std::align_val_t alignment)
{
    if (auto* pointer = __libc_memalign(static_cast<std::size_t>(alignment), size == 0 ? 1 : size))
        return pointer;
    throw std::bad_alloc();
}

void release(void* pointer, const void* caller) noexcept
{
    if (pointer != nullptr)
        note(Kind::release, caller);
    __libc_free(pointer);
}

using MutexLock = int (*)(pthread_mutex_t*);

MutexLock realMutexLock()
{
    static std::atomic<MutexLock> resolved{nullptr};
    auto function = resolved.load(std::memory_order_acquire);
    if (function == nullptr)
    {
        function = reinterpret_cast<MutexLock>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
        resolved.store(function, std::memory_order_release);
    }
    return function;
}
} // namespace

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
        note(Kind::allocation, ZORO_CALLER);
        return __libc_realloc(pointer, size);
    }

    void free(void* pointer)
    {
        release(pointer, ZORO_CALLER);
    }

    int pthread_mutex_lock(pthread_mutex_t* mutex)
    {
        note(Kind::lock, ZORO_CALLER);
        return realMutexLock()(mutex);
    }
}

void* operator new(std::size_t size)
{
    note(Kind::allocation, ZORO_CALLER);
    return allocateOrThrow(size);
}

void* operator new[](std::size_t size)
{
    note(Kind::allocation, ZORO_CALLER);
    return allocateOrThrow(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    note(Kind::allocation, ZORO_CALLER);
    return __libc_malloc(size == 0 ? 1 : size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    note(Kind::allocation, ZORO_CALLER);
    return __libc_malloc(size == 0 ? 1 : size);
}

void* operator new(std::size_t size, std::align_val_t alignment)
{
    note(Kind::allocation, ZORO_CALLER);
    return allocateAlignedOrThrow(size, alignment);
}

void* operator new[](std::size_t size, std::align_val_t alignment)
{
    note(Kind::allocation, ZORO_CALLER);
    return allocateAlignedOrThrow(size, alignment);
}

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

namespace RealtimeGuard
{
std::uint64_t Violations::total() const
{
    std::uint64_t sum = 0;
    for (int i = 0; i < numSites; ++i)
        sum += sites[i].allocations + sites[i].frees + sites[i].locks;
    return sum;
}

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
            if (numSites == kMaxCallSites)
            {
                index = kMaxCallSites - 1;
            }
            else
            {
                sites[index] = site;
                sites[index].allocations = sites[index].frees = sites[index].locks = 0;
                ++numSites;
            }
        }

        sites[index].allocations += site.allocations;
        sites[index].frees += site.frees;
        sites[index].locks += site.locks;
    }
}

Scope::Scope()
{
    armed = true;
}
Scope::~Scope()
{
    armed = false;
}

Violations violationsOnThisThread()
{
    return counted;
}
void resetThisThread()
{
    counted = {};
}

bool isActive()
{
    // strdup allocates from inside libc, outside the validator's image, as a plug-in's call would.
    resetThisThread();
    {
        Scope scope;
        std::free(strdup("probe"));
    }
    const auto seen = violationsOnThisThread();
    resetThisThread();
    return seen.numSites >= 1 && seen.sites[0].allocations >= 1;
}
} // namespace RealtimeGuard
