#include "platform/largecopy.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kMB = std::size_t(1) << 20;

void Fill(void *room, std::size_t bytes)
{
    std::memset(room, 0x5A, bytes);
}

} // namespace

// A room made ahead of time is lent to the next copy that fits in it; a copy made while it is
// lent gets one of its own; the larger of the two freed is kept and lent again.
TEST(LargeCopy, TheRoomKeptIsLentToTheCopiesThatFitInIt)
{
    void *small = AllocateLargeCopy(100);
    Fill(small, 100);
    FreeLargeCopy(small, 100);

    KeepLargeCopyRoom(8 * kMB);
    void *lent = AllocateLargeCopy(6 * kMB);
    void *own = AllocateLargeCopy(6 * kMB);
    EXPECT_NE(own, lent);
    Fill(lent, 6 * kMB);
    Fill(own, 6 * kMB);
    FreeLargeCopy(own, 6 * kMB);
    FreeLargeCopy(lent, 6 * kMB);
    // The room lent was made for 8 MB and more: a copy of 9 MB fits in it.
    void *again = AllocateLargeCopy(9 * kMB);
    EXPECT_EQ(again, lent);
    Fill(again, 9 * kMB);
    FreeLargeCopy(again, 9 * kMB);

    std::vector<int, LargeCopyAllocator<int>> copy(3 * kMB, 7);
    EXPECT_EQ(copy.back(), 7);
}

namespace {

// Whether the system still has the room mapped for the process.
bool Mapped(void *room, std::size_t bytes)
{
    return msync(room, bytes, MS_ASYNC) == 0;
}

} // namespace

// Released, the room kept goes back to the system at once and the room lent once it is freed;
// a room asked to be kept again is kept as before.
TEST(LargeCopy, AReleasedRoomGoesBackToTheSystemUntilOneIsKeptAgain)
{
    KeepLargeCopyRoom(8 * kMB);
    void *lent = AllocateLargeCopy(6 * kMB);
    Fill(lent, 6 * kMB);
    KeepLargeCopyRoom(4 * kMB);
    void *kept = AllocateLargeCopy(3 * kMB);
    FreeLargeCopy(kept, 3 * kMB);
    ASSERT_TRUE(Mapped(kept, 3 * kMB));

    ReleaseLargeCopyRoom();
    EXPECT_FALSE(Mapped(kept, 3 * kMB));
    ASSERT_TRUE(Mapped(lent, 6 * kMB));
    FreeLargeCopy(lent, 6 * kMB);
    EXPECT_FALSE(Mapped(lent, 6 * kMB));

    KeepLargeCopyRoom(8 * kMB);
    void *again = AllocateLargeCopy(6 * kMB);
    Fill(again, 6 * kMB);
    FreeLargeCopy(again, 6 * kMB);
    EXPECT_TRUE(Mapped(again, 6 * kMB));
    ReleaseLargeCopyRoom();
}

// A room kept for a log that grows grows where it is: the copy of the longer log fills the same
// room, none made beside it, the bytes filled before kept.
TEST(LargeCopy, TheRoomKeptGrowsInPlace)
{
    KeepLargeCopyRoom(8 * kMB);
    auto *room = static_cast<unsigned char *>(AllocateLargeCopy(8 * kMB));
    Fill(room, 8 * kMB);
    FreeLargeCopy(room, 8 * kMB);

    KeepLargeCopyRoom(13 * kMB);
    auto *grown = static_cast<unsigned char *>(AllocateLargeCopy(13 * kMB));
    EXPECT_EQ(grown, room);
    EXPECT_EQ(grown[8 * kMB - 1], 0x5A);
    Fill(grown, 13 * kMB);
    FreeLargeCopy(grown, 13 * kMB);

    // A copy longer than the room kept grows it too.
    auto *longer = static_cast<unsigned char *>(AllocateLargeCopy(20 * kMB));
    EXPECT_EQ(longer, room);
    Fill(longer, 20 * kMB);
    FreeLargeCopy(longer, 20 * kMB);
    ReleaseLargeCopyRoom();
}
