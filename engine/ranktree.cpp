/*
 * Keeps the lowest rank of each range above the leaves, so that a search skips ranges where
 * nothing ranks behind. After SetLeaf both searches need Repair over the changed run; Set does
 * both for one index.
 */
#include "engine/ranktree.h"

RankTree::RankTree(std::size_t capacity)
{
    while (m_leaves < capacity)
        m_leaves *= 2;
    m_lowest.assign(2 * m_leaves, kFirst);
}

void RankTree::Set(std::size_t index, const StandingRank &rank)
{
    SetLeaf(index, rank);
    for (std::size_t at = (m_leaves + index) / 2; at >= 1; at /= 2)
        m_lowest[at] = Lower(2 * at, 2 * at + 1);
}

void RankTree::Repair(std::size_t first, std::size_t last)
{
    for (std::size_t low = (m_leaves + first) / 2, high = (m_leaves + last) / 2; low >= 1; low /= 2, high /= 2) {
        for (std::size_t at = low; at <= high; ++at)
            m_lowest[at] = Lower(2 * at, 2 * at + 1);
    }
}

std::size_t RankTree::FirstBehind(const StandingRank &rank) const
{
    if (!RanksBehind(m_lowest[1], rank))
        return kNone;
    std::size_t at = 1;
    // The root check proves that one half holds such a rank; trying the left first yields the
    // lowest index.
    while (at < m_leaves)
        at = RanksBehind(m_lowest[2 * at], rank) ? 2 * at : 2 * at + 1;
    return at - m_leaves;
}

bool RankTree::NoneBehindBefore(const StandingRank &rank, std::size_t end) const
{
    // With 8 leaves and end 5, only nodes 12 and 2 are compared.
    for (std::size_t low = m_leaves, high = m_leaves + end; low < high; low /= 2, high /= 2) {
        if ((low & 1) != 0 && RanksBehind(m_lowest[low++], rank))
            return false;
        if ((high & 1) != 0 && RanksBehind(m_lowest[--high], rank))
            return false;
    }
    return true;
}
