#pragma once

#include "engine/racerrecord.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

// Where a racer ranks in the standings: more laps first, then the earlier last counted
// crossing.
struct StandingRank
{
    std::uint32_t laps = 0;
    std::int64_t lastCountedTime = 0;
};

inline StandingRank RankOf(const RacerRecord &racer)
{
    return {racer.m_laps, racer.m_lastCountedTime};
}

// a ranks behind b: fewer laps, or as many with a later last counted crossing.
inline bool RanksBehind(const StandingRank &a, const StandingRank &b)
{
    return a.laps < b.laps || (a.laps == b.laps && a.lastCountedTime > b.lastCountedTime);
}

// The ranks of a list's racers by their index, in a tree holding the lowest rank of each range
// of indices: the first index from the head whose rank is behind a given one is found in a walk
// from the root to a leaf, whatever the order of the ranks, and a new rank costs the same walk.
// The indices past the last racer rank behind nothing.
class RankTree
{
public:
    static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    // A rank behind which no other ranks: what an index without a racer holds.
    static constexpr StandingRank kFirst{std::numeric_limits<std::uint32_t>::max(),
                                         std::numeric_limits<std::int64_t>::min()};

    // Room for the indices below the capacity, none of them with a racer yet.
    explicit RankTree(std::size_t capacity);

    std::size_t Capacity() const { return m_leaves; }
    void Set(std::size_t index, const StandingRank &rank);
    // The ranks of a run of indices, first to last: each set apart, then the ranges above them
    // made again once.
    void SetLeaf(std::size_t index, const StandingRank &rank) { m_lowest[m_leaves + index] = rank; }
    void Repair(std::size_t first, std::size_t last);
    // The first index whose rank is behind the one given; kNone when there is none.
    std::size_t FirstBehind(const StandingRank &rank) const;
    // No index below end has a rank behind the one given: a look at the few ranges that make
    // up the run, with nothing written.
    bool NoneBehindBefore(const StandingRank &rank, std::size_t end) const;

private:
    const StandingRank &Lower(std::size_t a, std::size_t b) const
    {
        return RanksBehind(m_lowest[a], m_lowest[b]) ? m_lowest[a] : m_lowest[b];
    }

    std::size_t m_leaves = 1;
    // 1 is the whole range, 2i and 2i + 1 the halves of i; the leaves from m_leaves on.
    std::vector<StandingRank> m_lowest;
};
