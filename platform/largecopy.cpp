#include "platform/largecopy.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

namespace {

constexpr std::size_t kLargePage = std::size_t(2) << 20;

std::size_t InLargePages(std::size_t bytes)
{
    return (bytes + kLargePage - 1) / kLargePage * kLargePage;
}

// A room of whole large pages, starting on a boundary of one; null when the system has none.
void *MapRoom(std::size_t size)
{
    // Mapped with a large page's room to spare, the parts before and after the boundaries given
    // back.
    void *mapped = mmap(nullptr, size + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kLargePage - 1) / kLargePage * kLargePage;
    if (aligned > start)
        munmap(mapped, aligned - start);
    if (const std::uintptr_t end = start + size + kLargePage; end > aligned + size)
        munmap(reinterpret_cast<void *>(aligned + size), end - aligned - size);
    AdviseLargePages(reinterpret_cast<void *>(aligned), size);
    return reinterpret_cast<void *>(aligned);
}

struct Room
{
    void *start = nullptr;
    std::size_t size = 0;
};

// One room kept filled for the next copy that fits in it (see KeepLargeCopyRoom), and the one
// lent to the copy using it, whose size may be more than the copy asked for.
struct KeptRooms
{
    std::mutex mutex;
    Room kept;
    Room lent;
};

// Process-wide, one kept room for every copy of the process; never destroyed: a copy may be
// freed while the process ends.
KeptRooms &Rooms()
{
    static KeptRooms *const rooms = new KeptRooms;
    return *rooms;
}

} // namespace

void *AllocateLargeCopy(std::size_t bytes)
{
    if (bytes < kLargePage)
        return ::operator new(bytes);
    const std::size_t size = InLargePages(bytes);
    {
        KeptRooms &rooms = Rooms();
        std::lock_guard lock(rooms.mutex);
        if (rooms.kept.start && rooms.kept.size >= size && !rooms.lent.start) {
            rooms.lent = std::exchange(rooms.kept, Room{});
            return rooms.lent.start;
        }
    }
    void *room = MapRoom(size);
    if (!room)
        throw std::bad_alloc();
    return room;
}

void FreeLargeCopy(void *start, std::size_t bytes)
{
    if (!start)
        return;
    if (bytes < kLargePage) {
        ::operator delete(start);
        return;
    }
    Room freed{start, InLargePages(bytes)};
    KeptRooms &rooms = Rooms();
    {
        std::lock_guard lock(rooms.mutex);
        if (rooms.lent.start == start)
            freed = std::exchange(rooms.lent, Room{});
        // The larger of the two is kept.
        if (freed.size > rooms.kept.size)
            std::swap(freed, rooms.kept);
    }
    if (freed.start)
        munmap(freed.start, freed.size);
}

void KeepLargeCopyRoom(std::size_t bytes)
{
    if (bytes < kLargePage)
        return;
    KeptRooms &rooms = Rooms();
    {
        std::lock_guard lock(rooms.mutex);
        if (rooms.kept.size >= InLargePages(bytes) || rooms.lent.start)
            return;
    }
    // An eighth more than asked, so that a room for a growing log is made only now and then (at
    // a million crossings and 700 a second, every three minutes) while the room held beside the
    // log stays small.
    Room made{nullptr, InLargePages(bytes + bytes / 8)};
    made.start = MapRoom(made.size);
    if (!made.start)
        return;
    std::memset(made.start, 0, made.size);
    {
        std::lock_guard lock(rooms.mutex);
        if (made.size > rooms.kept.size)
            std::swap(made, rooms.kept);
    }
    if (made.start)
        munmap(made.start, made.size);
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
