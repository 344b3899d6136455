// Replaces the C allocator's entry points, so every allocation is counted, whether it comes through
// operator new, JUCE's HeapBlock or a C library. A sanitizer owns the C allocator itself: under
// AddressSanitizer its allocation hook counts every allocation instead; under ThreadSanitizer only
// operator new is replaced.

#include "AllocationCounter.h"

#include <cerrno>
#include <cstdlib>
#include <new>

namespace
{
thread_local bool counting = false;
thread_local int allocations = 0;

void count() noexcept
{
    if (counting)
        ++allocations;
}
} // namespace

namespace orv::test
{
void startCountingAllocations() noexcept
{
    allocations = 0;
    counting = true;
}

int stopCountingAllocations() noexcept
{
    counting = false;
    return allocations;
}
} // namespace orv::test

#if ORV_COUNT_WITH_SANITIZER_HOOK

// Declared by the sanitizers' allocator interface, which GCC ships no header for.
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, std::size_t),
                                                         void (*) (const volatile void*));

namespace
{
void countAllocation (const volatile void*, std::size_t) { count(); }
void ignoreRelease (const volatile void*) {}

[[maybe_unused]] const int hookInstalled = __sanitizer_install_malloc_and_free_hooks (countAllocation, ignoreRelease);
} // namespace

#elif ORV_COUNT_OPERATOR_NEW_ONLY

void* operator new (std::size_t size)
{
    count();

    if (auto* block = std::malloc (size > 0 ? size : 1))
        return block;

    throw std::bad_alloc();
}

void operator delete (void* block) noexcept
{
    std::free (block);
}

void operator delete (void* block, std::size_t) noexcept
{
    std::free (block);
}

#else

extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);

void* malloc (size_t size)
{
    count();
    return __libc_malloc (size);
}

void* calloc (size_t numElements, size_t size)
{
    count();
    return __libc_calloc (numElements, size);
}

void* realloc (void* block, size_t size)
{
    count();
    return __libc_realloc (block, size);
}

void* memalign (size_t alignment, size_t size)
{
    count();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    count();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, size_t alignment, size_t size)
{
    count();
    *result = __libc_memalign (alignment, size);
    return *result != nullptr ? 0 : ENOMEM;
}
}

#endif
