#pragma once

#include "engine/transponderslots.h"
#include "engine/txassignment.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The working assignment list of the race data, the one scoring consults at every crossing: an
// assignment list as any other, which finds the first assignment of a transponder (main or
// backup) without a walk through the list, from an index of its own, as the transponder slots
// of the log's walks do. Whatever may change an entry (every change, and every access that could
// make one) has the index built again at the next search, so no search answers from an older
// list; only an entry changed through a reference kept from before a search would not be seen,
// and nobody keeps one.
class WorkingAssignments
{
public:
    using const_iterator = AssignmentList::const_iterator;
    using iterator = AssignmentList::iterator;

    WorkingAssignments() = default;
    WorkingAssignments(const WorkingAssignments &other) : m_list(other.m_list) {}
    WorkingAssignments &operator=(const WorkingAssignments &other) { return *this = other.m_list; }
    WorkingAssignments &operator=(const AssignmentList &list)
    {
        Changed();
        m_list = list;
        return *this;
    }
    operator const AssignmentList &() const { return m_list; }

    std::size_t size() const { return m_list.size(); }
    bool empty() const { return m_list.empty(); }
    const_iterator begin() const { return m_list.begin(); }
    const_iterator end() const { return m_list.end(); }
    const TxAssignment &operator[](std::size_t index) const { return m_list[index]; }

    iterator begin() { return Changed(), m_list.begin(); }
    iterator end() { return Changed(), m_list.end(); }
    TxAssignment &operator[](std::size_t index) { return Changed(), m_list[index]; }
    void push_back(const TxAssignment &assignment) { Changed(), m_list.push_back(assignment); }
    void pop_back() { Changed(), m_list.pop_back(); }
    void clear() { Changed(), m_list.clear(); }

    // The first entry whose main or backup transponder (a backup of 0 is none) is the id, and
    // whether it was found by the backup; null when there is none.
    const TxAssignment *Find(std::int32_t txId, bool &byBackup) const;

private:
    void Changed() { m_indexed = false; }
    void Index() const;

    AssignmentList m_list;
    // The index: the slot of each transponder of the list, and for each slot the first entry
    // that names it.
    mutable TransponderSlots m_slots;
    mutable std::vector<std::uint32_t> m_firstEntry;
    mutable bool m_indexed = false;
};
