// The crossings set aside keep their places in the log by their times through the edits of it,
// are kept once each, and go back where they belong.

#include "engine/returningwalk.h"
#include "engine/setasidecrossings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

CrossingRecord Read(std::int32_t tx, std::int64_t time, std::int32_t readTx = 0)
{
    CrossingRecord crossing;
    crossing.m_txId = tx;
    crossing.m_time = time;
    crossing.m_readTxId = readTx;
    return crossing;
}

// Every crossing set aside back in the log, as a walk that keeps every entry leaves it: the
// indices in the log of those put back.
std::vector<std::size_t> ReturnAll(SetAsideCrossings &aside, CrossingArray &log)
{
    std::vector<std::size_t> returned;
    ReturningWalk walk(log, aside.TakeAll(log));
    bool wasSetAside = false;
    while (const CrossingRecord *entry = walk.Next(wasSetAside)) {
        if (wasSetAside)
            returned.push_back(walk.Kept());
        walk.Keep(*entry);
    }
    walk.End();
    return returned;
}

std::vector<std::int64_t> Times(const CrossingArray &log)
{
    std::vector<std::int64_t> times;
    for (const CrossingRecord &entry : log)
        times.push_back(entry.IsMarker() ? -entry.m_txId : entry.m_time);
    return times;
}

TEST(SetAsideCrossings, TheSamePassingIsKeptOnceAndFoundByTheTransponderRead)
{
    SetAsideCrossings aside;
    aside.Add(Read(11, 100, 21), 1);
    aside.Add(Read(11, 100, 21), 1);
    aside.Add(Read(11, 100, 31), 1); // another transponder's read of the same tick is kept
    EXPECT_EQ(aside.Entries().size(), 2u);
    EXPECT_TRUE(aside.Has(Read(21, 100)));  // as the decoder hands it off again
    EXPECT_FALSE(aside.Has(Read(21, 101)));
    EXPECT_FALSE(aside.Has(Read(11, 100))); // the primary's own read is another passing
    EXPECT_EQ(aside.NewestTime(), 100);
    aside.Clear();
    EXPECT_TRUE(aside.Empty());
    EXPECT_FALSE(aside.Has(Read(21, 100)));
    EXPECT_EQ(aside.NewestTime(), 0);
}

TEST(SetAsideCrossings, AnEntryInsertedAtItsPlaceGoesBeforeItWhenEarlierAndAfterItWhenLater)
{
    struct Case
    {
        const char *name;
        CrossingRecord inserted;
        std::vector<std::int64_t> after; // the log once the crossing at 50 is back
    };
    const Case cases[] = {
        {"an earlier crossing", Read(12, 45), {10, 45, 50, 90}},
        {"a later crossing", Read(12, 55), {10, 50, 55, 90}},
        {"a counter marker earlier", MakeMarker(kCounterMarkerTx, 45), {10, -kCounterMarkerTx, 50, 90}},
        {"a counter marker later", MakeMarker(kCounterMarkerTx, 55), {10, 50, -kCounterMarkerTx, 90}},
        // A finish marker has no time: what stood before its place stays before it.
        {"a finish marker", MakeMarker(kFinishMarkerTx), {10, 50, -kFinishMarkerTx, 90}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CrossingArray log;
        log.push_back(Read(11, 10));
        log.push_back(Read(12, 90));
        SetAsideCrossings aside;
        aside.Add(Read(11, 50, 21), 1);
        log.insert(log.begin() + 1, c.inserted);
        aside.Inserted(1, c.inserted);
        const std::vector<std::size_t> returned = ReturnAll(aside, log);
        EXPECT_EQ(Times(log), c.after);
        ASSERT_EQ(returned.size(), 1u);
        EXPECT_EQ(log[returned[0]].m_time, 50);
        EXPECT_TRUE(aside.Empty());
    }
}

TEST(SetAsideCrossings, EntriesTakenOutOfTheLogMoveThePlacesAfterThem)
{
    CrossingArray log;
    for (std::int64_t time : {10, 20, 30, 40})
        log.push_back(Read(11, time));
    SetAsideCrossings aside;
    aside.Add(Read(11, 15, 21), 1);
    aside.Add(Read(11, 35, 21), 3);
    log.insert(log.begin() + 2, MakeMarker(kFinishMarkerTx));
    aside.Inserted(2, log[2]);
    log.erase(log.begin());
    aside.Removed(0);
    ReturnAll(aside, log);
    EXPECT_EQ(Times(log), (std::vector<std::int64_t>{15, 20, -kFinishMarkerTx, 30, 35, 40}));
}

TEST(SetAsideCrossings, APlaceThatEditsMovedIsFoundAgainByTimeAmongTheDecodersCrossings)
{
    CrossingArray log;
    for (std::int64_t time : {10, 20, 30, 40})
        log.push_back(Read(11, time));
    SetAsideCrossings aside;
    aside.Add(Read(11, 35, 21), 1);  // a place no longer right
    aside.Add(Read(11, 45, 21), 99); // past the log's end
    const std::vector<std::size_t> returned = ReturnAll(aside, log);
    EXPECT_EQ(Times(log), (std::vector<std::int64_t>{10, 20, 30, 35, 40, 45}));
    EXPECT_EQ(returned, (std::vector<std::size_t>{3, 5}));
}

// The walk reads every entry of the merged log once, in order, and leaves the log holding those
// it kept: whichever it drops, and wherever those put back stand, none is lost or read twice.
TEST(SetAsideCrossings, AWalkThatDropsEntriesLeavesTheLogWithThoseItKept)
{
    struct Case
    {
        const char *name;
        std::vector<std::int64_t> dropped; // times the walk does not keep
        std::vector<std::int64_t> after;
    };
    const Case cases[] = {
        {"every one put back dropped again", {5, 25, 55}, {10, 20, 30, 40, 50}},
        {"every one kept", {}, {5, 10, 20, 25, 30, 40, 50, 55}},
        {"entries of the log dropped", {10, 40, 50}, {5, 20, 25, 30, 55}},
        {"the first entries kept over unread ones", {30, 50}, {5, 10, 20, 25, 40, 55}},
        {"all dropped", {5, 10, 20, 25, 30, 40, 50, 55}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CrossingArray log;
        for (std::int64_t time : {10, 20, 30, 40, 50})
            log.push_back(Read(11, time));
        SetAsideCrossings aside;
        aside.Add(Read(11, 5, 21), 0);
        aside.Add(Read(11, 25, 21), 2);
        aside.Add(Read(11, 55, 21), 5);
        ReturningWalk walk(log, aside.TakeAll(log));
        std::vector<std::int64_t> read, putBack;
        bool wasSetAside = false;
        while (const CrossingRecord *entry = walk.Next(wasSetAside)) {
            read.push_back(entry->m_time);
            if (wasSetAside)
                putBack.push_back(entry->m_time);
            if (std::find(c.dropped.begin(), c.dropped.end(), entry->m_time) == c.dropped.end())
                walk.Keep(*entry);
        }
        walk.End();
        EXPECT_EQ(read, (std::vector<std::int64_t>{5, 10, 20, 25, 30, 40, 50, 55}));
        EXPECT_EQ(putBack, (std::vector<std::int64_t>{5, 25, 55}));
        EXPECT_EQ(Times(log), c.after);
    }
}

} // namespace
