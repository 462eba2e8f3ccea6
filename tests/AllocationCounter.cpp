#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
    // Plain thread-local flags of the executable: reading them never allocates, which matters
    // inside malloc itself.
    thread_local bool counting = false;
    thread_local std::size_t allocations = 0;
    thread_local std::size_t largestSize = 0;

    inline void note (std::size_t size) noexcept
    {
        if (counting)
        {
            ++allocations;
            if (size > largestSize)
                largestSize = size;
        }
    }
}

#if defined(__SANITIZE_ADDRESS__)
 #define TEZMO_SANITIZED_HEAP 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer)
  #define TEZMO_SANITIZED_HEAP 1
 #endif
#endif

#if TEZMO_SANITIZED_HEAP
#include <sanitizer/allocator_interface.h>

// Under AddressSanitizer the sanitizer owns malloc; its allocation hook sees every path to the
// heap instead.
namespace
{
    void onAllocation (const volatile void*, std::size_t size) { note (size); }

    const bool hookInstalled = [] {
        __sanitizer_install_malloc_and_free_hooks (onAllocation, nullptr);
        return true;
    }();
}
#else
// glibc's own entry points, behind the interposed ones below.
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);

// The framework's buffers and heap blocks (and C libraries such as libsoxr) allocate through the C
// allocator, not operator new: every path to the heap is counted here. operator new goes through
// malloc, so it is counted once.
extern "C" void* malloc (std::size_t size)
{
    note (size);
    return __libc_malloc (size);
}

extern "C" void* calloc (std::size_t count, std::size_t size)
{
    note (count * size);
    return __libc_calloc (count, size);
}

extern "C" void* realloc (void* p, std::size_t size)
{
    note (size);
    return __libc_realloc (p, size);
}
#endif

namespace
{
    void* allocate (std::size_t size)
    {
        if (void* p = std::malloc (size == 0 ? 1 : size))
            return p;
        throw std::bad_alloc();
    }
}

// Every form that pairs with the deletes below is replaced, the non-throwing ones too (the
// standard library's temporary buffers use them): memory from one allocator must never reach
// another's free.
void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }

namespace tezmo::test
{

AllocationCounter::AllocationCounter()
{
    allocations = 0;
    largestSize = 0;
    counting = true;
}

AllocationCounter::~AllocationCounter() { counting = false; }

std::size_t AllocationCounter::count() const { return allocations; }

std::size_t AllocationCounter::largest() const { return largestSize; }

} // namespace tezmo::test
