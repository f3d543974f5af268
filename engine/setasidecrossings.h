#pragma once

#include "engine/crossingrecord.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// The decoder crossings that scoring took for backup duplicates: the same passing read from the
// racer's other transponder. None of them is in the log, so nothing that shows, counts, writes
// or sends the log meets them; they wait here, each with the place in the log it would have,
// for the next rescore, which scores them again in that place. One that an option changed since
// no longer takes for a duplicate goes back into the log as it was; the others wait again. So an
// option changed and set back gives the race back as it was, and no decoder crossing leaves the
// session but by the operator's delete. A new session begins without; the results and recovery
// files keep them, in rows that no reader counts.
//
// The caller holds the race-data mutex.
class SetAsideCrossings
{
public:
    struct Entry
    {
        CrossingRecord crossing;
        std::size_t before; // the index in the log of the entry it would stand before
    };

    bool Empty() const { return m_entries.empty(); }
    // By place in the log.
    const std::vector<Entry> &Entries() const { return m_entries; }
    void Clear();
    // The crossing would stand in the log before the entry at the index; the same passing
    // set aside once already is not kept twice.
    void Add(const CrossingRecord &crossing, std::size_t before);
    // Whether the same passing (CrossingRecord::SamePassing) is set aside.
    bool Has(const CrossingRecord &passing) const;
    // The newest time set aside; 0 when none is.
    std::int64_t NewestTime() const { return m_newestTime; }
    // The entry was put into the log at the index: a crossing set aside at that place stays
    // before it when it is not later, and goes after it when it is (an entry without a time, a
    // finish marker, keeps those there after it).
    void Inserted(std::size_t at, const CrossingRecord &entry);
    // The entry at the index was taken out of the log.
    void Removed(std::size_t at);
    // Empties the list: every crossing with its place in the log, in order of place, to go back
    // there (ReturningWalk). A place that edits of the log have moved since is found again among
    // the decoder's crossings by time.
    std::vector<Entry> TakeAll(const CrossingArray &log);

private:
    // By place in the log; a later one never goes before an earlier one.
    std::vector<Entry> m_entries;
    // The time and the transponder read of each, in order, to find the same passing at once.
    using Passing = std::pair<std::int64_t, std::int32_t>;
    std::vector<Passing> m_passings;
    std::int64_t m_newestTime = 0;
};
