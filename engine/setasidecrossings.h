#pragma once

#include "engine/crossingrecord.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The decoder crossings that scoring took for backup duplicates: the same passing read from the
// racer's other transponder. None of them is in the log, so nothing that shows, counts, writes
// or sends the log meets them; they wait here, each with the place in the log it would have,
// for the next rescore, which scores them again in that place. One that an option changed since
// no longer takes for a duplicate goes back into the log as it was; the others wait again. So an
// option changed and set back gives the race back as it was, and no decoder crossing leaves the
// session but by the operator's delete. A new session, or one read from a file, begins without.
//
// The caller holds the race-data mutex.
class SetAsideCrossings
{
public:
    bool Empty() const { return m_entries.empty(); }
    void Clear();
    // The crossing would stand in the log before the entry at the index; the same passing
    // set aside once already is not kept twice.
    void Add(const CrossingRecord &crossing, std::size_t before);
    // An entry was put into the log at the index.
    void Inserted(std::size_t at);
    // Puts every crossing back into the log at its place and empties the list: the indices in
    // the log of those put back, in order. A place that edits of the log have moved since is
    // found again among the decoder's crossings by time.
    std::vector<std::size_t> ReturnInto(CrossingArray &log);

private:
    struct Entry
    {
        CrossingRecord crossing;
        std::size_t before;
    };

    // By place in the log; a later one never goes before an earlier one.
    std::vector<Entry> m_entries;
};
