#include "platform/largecopy.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace {

constexpr std::size_t kLargePage = std::size_t(2) << 20;

std::size_t InLargePages(std::size_t bytes)
{
    return (bytes + kLargePage - 1) / kLargePage * kLargePage;
}

} // namespace

void *AllocateLargeCopy(std::size_t bytes)
{
    if (bytes < kLargePage)
        return ::operator new(bytes);
    // Mapped with a large page's room to spare, so that the copy can start on a boundary of one.
    const std::size_t size = InLargePages(bytes);
    void *mapped = mmap(nullptr, size + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kLargePage - 1) / kLargePage * kLargePage;
    if (aligned > start)
        munmap(mapped, aligned - start);
    if (const std::uintptr_t end = start + size + kLargePage; end > aligned + size)
        munmap(reinterpret_cast<void *>(aligned + size), end - aligned - size);
    AdviseLargePages(reinterpret_cast<void *>(aligned), size);
    return reinterpret_cast<void *>(aligned);
}

void AdviseLargePages(void *room, std::size_t bytes)
{
    const auto start = reinterpret_cast<std::uintptr_t>(room);
    const std::uintptr_t first = (start + kLargePage - 1) / kLargePage * kLargePage;
    const std::uintptr_t end = (start + bytes) / kLargePage * kLargePage;
    // Only a hint: without large pages the room takes small ones.
    if (end > first)
        madvise(reinterpret_cast<void *>(first), end - first, MADV_HUGEPAGE);
}

void FreeLargeCopy(void *room, std::size_t bytes)
{
    if (!room)
        return;
    if (bytes < kLargePage)
        ::operator delete(room);
    else
        munmap(room, InLargePages(bytes));
}
