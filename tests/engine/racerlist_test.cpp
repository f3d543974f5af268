// The racer list finds a racer by transponder without walking the list, whatever was done to
// it meanwhile, and tells where each racer stood when its order was last marked.

#include "engine/racerlist.h"

#include <gtest/gtest.h>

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
