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

struct Room
{
    void *start = nullptr;
    std::size_t size = 0;     // the bytes that may be filled
    std::size_t reserved = 0; // the address space behind the start that is the room's to grow into
};

// A room of whole large pages, starting on a boundary of one, with the address space reserved
// behind it (never filled until the room grows into it); empty when the system has none.
Room MapRoom(std::size_t size, std::size_t reserved)
{
    // Mapped with a large page's room to spare, the parts before and after the boundaries given
    // back. Only the room's own part may be filled: the rest takes no memory, nor counts as
    // promised.
    void *mapped = mmap(nullptr, reserved + kLargePage, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED)
        return {};
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kLargePage - 1) / kLargePage * kLargePage;
    if (aligned > start)
        munmap(mapped, aligned - start);
    if (const std::uintptr_t end = start + reserved + kLargePage; end > aligned + reserved)
        munmap(reinterpret_cast<void *>(aligned + reserved), end - aligned - reserved);
    Room room{reinterpret_cast<void *>(aligned), 0, reserved};
    AdviseLargePages(room.start, reserved);
    if (mprotect(room.start, size, PROT_READ | PROT_WRITE) != 0) {
        munmap(room.start, reserved);
        return {};
    }
    room.size = size;
    return room;
}

// The room made fillable up to the size (within what it reserved): false when the system has
// no memory for it.
bool GrowRoom(Room &room, std::size_t size)
{
    if (size <= room.size)
        return true;
    if (size > room.reserved ||
        mprotect(static_cast<char *>(room.start) + room.size, size - room.size, PROT_READ | PROT_WRITE) != 0)
        return false;
    room.size = size;
    return true;
}

void UnmapRoom(const Room &room)
{
    if (room.start)
        munmap(room.start, room.reserved);
}

// One room kept filled for the next copy that fits in it (see KeepLargeCopyRoom), and the one
// lent to the copy using it, whose size may be more than the copy asked for.
struct KeptRooms
{
    std::mutex mutex;
    Room kept;
    Room lent;
    // Set once no copy is coming that the room would serve, until one is asked for again.
    bool keepNone = false;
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
        // A kept room that is short of the copy grows into the space behind it: only the new
        // part is memory the process has not had.
        if (rooms.kept.start && !rooms.lent.start && GrowRoom(rooms.kept, size)) {
            rooms.lent = std::exchange(rooms.kept, Room{});
            return rooms.lent.start;
        }
    }
    const Room room = MapRoom(size, size);
    if (!room.start)
        throw std::bad_alloc();
    return room.start;
}

void FreeLargeCopy(void *start, std::size_t bytes)
{
    if (!start)
        return;
    if (bytes < kLargePage) {
        ::operator delete(start);
        return;
    }
    Room freed{start, InLargePages(bytes), InLargePages(bytes)};
    KeptRooms &rooms = Rooms();
    {
        std::lock_guard lock(rooms.mutex);
        if (rooms.lent.start == start)
            freed = std::exchange(rooms.lent, Room{});
        // The larger of the two is kept.
        if (!rooms.keepNone && freed.size > rooms.kept.size)
            std::swap(freed, rooms.kept);
    }
    UnmapRoom(freed);
}

void KeepLargeCopyRoom(std::size_t bytes)
{
    if (bytes < kLargePage)
        return;
    // A little more than asked, for the copy that comes before the next call (at a million
    // crossings, 45 s of them at 700 a second).
    const std::size_t size = InLargePages(bytes + bytes / 32);
    KeptRooms &rooms = Rooms();
    {
        std::lock_guard lock(rooms.mutex);
        rooms.keepNone = false;
        if (rooms.kept.size >= size || rooms.lent.start)
            return;
        // A room for a growing log grows into the space reserved behind it, a large page or two
        // at a time (at 700 crossings a second, every two minutes): only that part is filled,
        // and never is a second room made beside it.
        const std::size_t had = rooms.kept.size;
        if (rooms.kept.start && GrowRoom(rooms.kept, size)) {
            std::memset(static_cast<char *>(rooms.kept.start) + had, 0, size - had);
            return;
        }
    }
    // Room to grow into for a log four times as long.
    Room made = MapRoom(size, InLargePages(size * 4));
    if (!made.start)
        return;
    std::memset(made.start, 0, made.size);
    {
        std::lock_guard lock(rooms.mutex);
        if (made.size > rooms.kept.size)
            std::swap(made, rooms.kept);
    }
    UnmapRoom(made);
}

void ReleaseLargeCopyRoom()
{
    KeptRooms &rooms = Rooms();
    Room released;
    {
        std::lock_guard lock(rooms.mutex);
        rooms.keepNone = true;
        released = std::exchange(rooms.kept, Room{});
    }
    UnmapRoom(released);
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
