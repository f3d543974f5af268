// The allocation operators of a binary, counting the heap in use and its high-water
// mark for HeapPeak.

#include "tests/support/heapcount.h"

#include <malloc.h>

#include <cstdlib>
#include <new>

std::atomic<std::size_t> g_heapInUse{0};
std::atomic<std::size_t> g_heapPeak{0};

namespace {

void *CountedAlloc(std::size_t size)
{
    void *block = std::malloc(size ? size : 1);
    if (!block)
        return nullptr;
    const std::size_t now = g_heapInUse.fetch_add(malloc_usable_size(block)) + malloc_usable_size(block);
    std::size_t peak = g_heapPeak.load();
    while (now > peak && !g_heapPeak.compare_exchange_weak(peak, now)) {
    }
    return block;
}

// Called from the delete operators with what the new operators returned, which came from malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void CountedFree(void *block)
{
    if (!block)
        return;
    g_heapInUse.fetch_sub(malloc_usable_size(block));
    std::free(block);
}
#pragma GCC diagnostic pop

} // namespace

void *operator new(std::size_t size)
{
    if (void *block = CountedAlloc(size))
        return block;
    throw std::bad_alloc();
}
void *operator new[](std::size_t size)
{
    return operator new(size);
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    return CountedAlloc(size);
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept
{
    return CountedAlloc(size);
}
void operator delete(void *block) noexcept
{
    CountedFree(block);
}
void operator delete[](void *block) noexcept
{
    CountedFree(block);
}
void operator delete(void *block, std::size_t) noexcept
{
    CountedFree(block);
}
void operator delete[](void *block, std::size_t) noexcept
{
    CountedFree(block);
}

