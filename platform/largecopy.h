#pragma once

#include <cstddef>

// Room for a large copy that lives a short while, such as the crossings of a long log taken for
// a file while the race data is held: asked of the system in one piece and, where it gives
// them, in large pages, so that filling it does not take a page fault for every four kilobytes.
// The first use of memory the process has not had before is what costs there (in a virtual
// machine a few milliseconds a megabyte, more than the copy itself): the larger of the rooms
// freed is kept (one room for the whole process) for the next copy that fits in it, and
// KeepLargeCopyRoom makes one ahead of time. Small rooms come from the heap. Out of memory throws std::bad_alloc.
void *AllocateLargeCopy(std::size_t bytes);
// The room and the bytes it was asked with.
void FreeLargeCopy(void *room, std::size_t bytes);
// Makes sure, off the thread that will copy, that a room of at least the bytes is kept filled
// for the next copy; a room kept already that is large enough, or one in use, leaves it as it is.
// A room kept grows in place, into address space it holds behind it, for a log that grows.
void KeepLargeCopyRoom(std::size_t bytes);
// Gives the kept room back to the system, and the room a copy holds once it is freed, for as
// long as no room is asked to be kept again: a long log's room is half its size again.
void ReleaseLargeCopyRoom();
// The large-page hint for a room made otherwise (a string to read a long file into), before it
// is first filled: large pages for the part of it that holds whole ones.
void AdviseLargePages(void *room, std::size_t bytes);

// The allocator of a container that holds such a copy.
template<class T>
struct LargeCopyAllocator
{
    using value_type = T;

    LargeCopyAllocator() = default;
    template<class U>
    LargeCopyAllocator(const LargeCopyAllocator<U> &)
    {
    }
    T *allocate(std::size_t count) { return static_cast<T *>(AllocateLargeCopy(count * sizeof(T))); }
    void deallocate(T *room, std::size_t count) { FreeLargeCopy(room, count * sizeof(T)); }
    template<class U>
    bool operator==(const LargeCopyAllocator<U> &) const
    {
        return true;
    }
};
