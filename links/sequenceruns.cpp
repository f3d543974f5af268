/*
 * Keeps a set of sequence numbers compact by merging each added range with its neighbours.
 * AddThrough works out a range and leaves the merging to AddRange, which moves the first lacking
 * number on when the gap before it closes.
 */
#include "links/sequenceruns.h"

#include <algorithm>

void SequenceRuns::Reset(std::uint32_t firstLacking)
{
    m_firstLacking = firstLacking;
    m_highest = static_cast<std::int64_t>(firstLacking) - 1;
    m_runs.clear();
}

void SequenceRuns::AddRange(std::uint32_t first, std::uint32_t last)
{
    if (last < first || last < m_firstLacking)
        return;
    m_highest = std::max<std::int64_t>(m_highest, last);
    std::uint64_t from = std::max<std::uint64_t>(first, m_firstLacking);
    std::uint64_t to = last;
    // The runs that touch or overlap it become one with it.
    auto run = m_runs.upper_bound(to + 1);
    while (run != m_runs.begin()) {
        const auto before = std::prev(run);
        // With runs 5-6 and 9-9, adding 7-8 takes in both and leaves 5-9.
        if (before->second + 1 < from)
            break;
        from = std::min(from, before->first);
        to = std::max(to, before->second);
        run = m_runs.erase(before);
    }
    if (from == m_firstLacking)
        m_firstLacking = to + 1;
    else
        m_runs.emplace(from, to);
}

void SequenceRuns::AddThrough(std::uint32_t sequence)
{
    // With 10 the highest, 13 adds 11-13, while a late 8 adds only itself.
    const std::int64_t from = std::max<std::int64_t>(m_highest + 1, static_cast<std::int64_t>(m_firstLacking));
    AddRange(static_cast<std::uint32_t>(std::min<std::int64_t>(from, sequence)), sequence);
}

void SequenceRuns::Saw(std::uint32_t sequence)
{
    m_highest = std::max<std::int64_t>(m_highest, sequence);
}
