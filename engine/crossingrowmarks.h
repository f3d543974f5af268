#pragma once

#include "engine/crossingrecord.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// What a crossing row keeps for the rescore after the fields of the layout (the misc text or
// the sequence number), when the crossing has any of it: the transponder that read it when that
// is its racer's other one, its caution as the freeze under yellow (CrossingRecord::
// m_bYellowFrozen), its deletion as the finish's (m_bFinishDeleted). A reader of the layout
// reads no field past the loop.
struct CrossingRowMarks
{
    std::int32_t readTxId = 0; // 0: the transponder of the row read it
    bool yellowFrozen = false;
    bool finishDeleted = false;

    bool Any() const { return readTxId != 0 || yellowFrozen || finishDeleted; }
    static CrossingRowMarks Of(const CrossingRecord &crossing);
    void ApplyTo(CrossingRecord &crossing) const;
};

// The marks of the few entries of a copy of the log that have any (a backup's reads, the
// freeze, the finish's deletions), by the entry's index: a copy's entry has no room for them.
class RowMarksByIndex
{
public:
    // Entries are noted in the order of the log.
    void Note(std::size_t index, const CrossingRecord &crossing)
    {
        const CrossingRowMarks marks = CrossingRowMarks::Of(crossing);
        if (marks.Any())
            m_marks.emplace_back(index, marks);
    }
    CrossingRowMarks Of(std::size_t index) const
    {
        if (m_marks.empty())
            return {};
        const auto found = std::lower_bound(m_marks.begin(), m_marks.end(), index,
                                            [](const auto &marks, std::size_t at) { return marks.first < at; });
        return found != m_marks.end() && found->first == index ? found->second : CrossingRowMarks();
    }

private:
    std::vector<std::pair<std::size_t, CrossingRowMarks>> m_marks;
};
