// The sequences of a decoder's numbering a session holds, as runs: the first one lacking is
// what the recovery file's counter is taken from.

#include "links/sequenceruns.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Runs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

Runs RunsOf(const SequenceRuns &held)
{
    Runs runs;
    held.ForEachRun([&](std::uint32_t first, std::uint32_t last) { runs.emplace_back(first, last); });
    return runs;
}

} // namespace

TEST(SequenceRuns, TheFirstLackingStopsAtEachHole)
{
    SequenceRuns held;
    held.Reset(101);
    held.Add(100);
    EXPECT_EQ(held.FirstLacking(), 101u) << "held already";
    held.Add(103);
    held.AddRange(105, 110);
    EXPECT_EQ(held.FirstLacking(), 101u);
    EXPECT_EQ(RunsOf(held), (Runs{{103, 103}, {105, 110}}));
    held.Add(104);
    held.Add(101);
    EXPECT_EQ(held.FirstLacking(), 102u);
    EXPECT_EQ(RunsOf(held), (Runs{{103, 110}}));
    held.Add(102);
    EXPECT_EQ(held.FirstLacking(), 111u);
    EXPECT_TRUE(RunsOf(held).empty());
}

// Live crossings pass over what the decoder's numbering skipped, but not over a hole below the
// highest sequence held or seen.
TEST(SequenceRuns, AddThroughPassesOverOnlyWhatComesAfterTheHighest)
{
    SequenceRuns held;
    held.Reset(1);
    held.AddThrough(5);
    EXPECT_EQ(held.FirstLacking(), 6u);
    held.Add(9);
    held.AddThrough(12);
    EXPECT_EQ(held.FirstLacking(), 6u) << "6 to 8 stay lacking";
    EXPECT_EQ(RunsOf(held), (Runs{{9, 12}}));
    held.Saw(20);
    held.AddThrough(25);
    EXPECT_EQ(RunsOf(held), (Runs{{9, 12}, {21, 25}})) << "13 to 20 were seen lacking";
    held.AddRange(6, 20);
    EXPECT_EQ(held.FirstLacking(), 26u);
}
