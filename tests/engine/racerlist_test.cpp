// The racer list finds a racer by transponder without walking the list, whatever was done to
// it meanwhile, and tells where each racer stood when its order was last marked.

#include "engine/racerlist.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

RacerRecord Racer(std::int32_t tx)
{
    RacerRecord racer;
    racer.m_txId = tx;
    return racer;
}

RacerList ListOf(const std::vector<std::int32_t> &ids)
{
    RacerList list;
    for (std::int32_t tx : ids)
        list.AddTail(Racer(tx));
    return list;
}

// The index the walk from the head finds, -1 for none.
int WalkedIndex(const RacerList &list, std::int32_t tx)
{
    for (std::size_t i = 0; i < list.GetCount(); ++i)
        if (list[i].m_txId == tx)
            return static_cast<int>(i);
    return -1;
}

void ExpectFoundAsWalked(const RacerList &list, const std::vector<std::int32_t> &ids)
{
    for (std::int32_t tx : ids)
        EXPECT_EQ(list.IndexOf(list.FindPosition(tx)), WalkedIndex(list, tx)) << "transponder " << tx;
}

} // namespace

TEST(RacerList, FindsEachTransponderWhereTheWalkFindsItAfterEveryChange)
{
    const std::vector<std::int32_t> asked = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    RacerList list = ListOf({1, 2, 3, 4});
    ExpectFoundAsWalked(list, asked);

    list.InsertBefore(list.FindIndex(1), Racer(5));
    list.MoveTo(list.FindPosition(1), 4);
    list.MoveBefore(list.FindPosition(4), [](const RacerRecord &, const RacerRecord &) { return true; });
    ExpectFoundAsWalked(list, asked);

    // A transponder changed in place, or by a record written over another.
    list[0].m_txId = 6;
    list.SetAt(list.FindPosition(2), Racer(7));
    ExpectFoundAsWalked(list, asked);

    list.RemoveAt(list.FindPosition(5));
    list.RemoveAt(list.FindPosition(6));
    ExpectFoundAsWalked(list, asked);

    // Two racers of one transponder: the first of them, wherever moves take them.
    list.AddTail(Racer(3));
    list.MoveTo(list.FindIndex(list.GetCount() - 1), 0);
    ExpectFoundAsWalked(list, asked);
    list.MoveTo(list.FindIndex(0), list.GetCount() - 1);
    ExpectFoundAsWalked(list, asked);

    const RacerList copy = list;
    ExpectFoundAsWalked(copy, asked);
    list.RemoveAll();
    ExpectFoundAsWalked(list, asked);
    list.AddTail(Racer(9));
    ExpectFoundAsWalked(list, asked);
}

TEST(RacerList, TellsWhereEachRacerStoodAtTheMark)
{
    RacerList list = ListOf({1, 2, 3, 4, 5});
    const std::uint64_t mark = list.MarkOrder();
    const auto atMark = [&](std::int32_t tx) { return list.IndexAtMark(list.FindPosition(tx), mark); };

    list.MoveTo(list.FindPosition(5), 1); // 1 5 2 3 4
    list.RemoveAt(list.FindPosition(3));  // 1 5 2 4
    list.InsertBefore(list.FindPosition(1), Racer(6)); // 6 1 5 2 4
    list.MoveTo(list.FindPosition(1), 4); // 6 5 2 4 1
    EXPECT_EQ(atMark(1), 0u);
    EXPECT_EQ(atMark(2), 1u);
    EXPECT_EQ(atMark(4), 3u);
    EXPECT_EQ(atMark(5), 4u);
    // One who came in after the mark counts as from the end of the order then.
    EXPECT_EQ(atMark(6), 5u);

    // A new mark stands for the order now; the old one tells nothing more.
    const std::uint64_t next = list.MarkOrder();
    EXPECT_FALSE(list.IndexAtMark(list.FindPosition(1), mark));
    EXPECT_EQ(list.IndexAtMark(list.FindPosition(1), next), 4u);
    EXPECT_EQ(list.IndexAtMark(list.FindPosition(6), next), 0u);

    list.RemoveAll();
    list.AddTail(Racer(1));
    EXPECT_FALSE(list.IndexAtMark(list.FindPosition(1), next));
}

// Placing a racer by his rank lands him where the walk from the head does, whatever order the
// others are in (frozen places, edits, racers added and taken out) and whichever way the list
// was changed in between: the two lists take the same steps, one placed by its rank tree, the
// other by the walk. Few laps and times, so that ties are many.
TEST(RacerList, PlacingByRankLandsWhereTheWalkFromTheHeadLands)
{
    std::mt19937 random(58);
    const auto below = [&random](std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
    };
    const auto ranked = [&](std::int32_t tx) {
        RacerRecord racer = Racer(tx);
        racer.m_laps = static_cast<std::uint32_t>(below(6));
        racer.m_lastCountedTime = static_cast<std::int64_t>(below(8));
        return racer;
    };
    const auto goesBefore = [](const RacerRecord &racer, const RacerRecord &other) {
        return RanksBehind(RankOf(other), RankOf(racer));
    };
    const auto order = [](const RacerList &list) {
        std::vector<std::int32_t> ids;
        for (const RacerRecord &racer : list)
            ids.push_back(racer.m_txId);
        return ids;
    };

    RacerList byRank;
    RacerList walked;
    std::int32_t nextTx = 1;
    for (int step = 0; step < 20000; ++step) {
        const std::size_t count = byRank.GetCount();
        const std::size_t kind = count < 2 ? 0 : below(10);
        const std::size_t index = count == 0 ? 0 : below(count);
        const RacerRecord changed = ranked(count == 0 ? 0 : byRank[index].m_txId);
        const auto inBoth = [&](const auto &step) {
            step(byRank, byRank.FindIndex(index));
            step(walked, walked.FindIndex(index));
        };
        switch (kind) {
        case 0: { // a racer comes in at the tail
            const RacerRecord racer = ranked(nextTx++);
            byRank.AddTail(racer);
            walked.AddTail(racer);
            break;
        }
        case 1: // a racer takes a lap and is placed, as scoring does
            byRank.SetAt(byRank.FindIndex(index), changed);
            walked.SetAt(walked.FindIndex(index), changed);
            byRank.MoveBeforeFirstRankedBehind(byRank.FindIndex(index));
            walked.MoveBefore(walked.FindIndex(index), goesBefore);
            break;
        case 2: // changed in place and left where he stands, as under a frozen yellow
            inBoth([&](RacerList &list, POSITION at) { list.At(at).m_laps = changed.m_laps; });
            break;
        case 3:
            byRank[index].m_lastCountedTime = changed.m_lastCountedTime;
            walked[index].m_lastCountedTime = changed.m_lastCountedTime;
            break;
        case 4: // a walk that changes every racer it passes
            for (RacerList *list : {&byRank, &walked}) {
                std::int64_t time = 0;
                for (RacerRecord &racer : *list)
                    racer.m_lastCountedTime = (time += 3) % 7;
            }
            break;
        case 5: {
            const RacerRecord racer = ranked(nextTx++);
            inBoth([&](RacerList &list, POSITION at) { list.InsertBefore(at, racer); });
            break;
        }
        case 6:
            inBoth([](RacerList &list, POSITION at) { list.RemoveAt(at); });
            break;
        case 7: {
            const std::size_t to = below(count);
            inBoth([to](RacerList &list, POSITION at) { list.MoveTo(at, to); });
            break;
        }
        case 8: // placed from his own place, as the rescore in time order does
            inBoth([&](RacerList &list, POSITION at) { list.MoveBeforeFromOwnPlace(at, goesBefore); });
            break;
        default: // placed again without a change
            byRank.MoveBeforeFirstRankedBehind(byRank.FindIndex(index));
            walked.MoveBefore(walked.FindIndex(index), goesBefore);
            break;
        }
        ASSERT_EQ(order(byRank), order(walked)) << "step " << step << ", kind " << kind;
    }
}
