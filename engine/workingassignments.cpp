/*
 * Finds the entry of a transponder through an index that the first search after a change builds,
 * so a run of changes costs one rebuild.
 */
#include "engine/workingassignments.h"

void WorkingAssignments::Index() const
{
    m_slots = TransponderSlots(m_list.size() * 2);
    m_firstEntry.clear();
    const auto name = [this](std::int32_t txId, std::size_t entry) {
        bool added = false;
        m_slots.Add(txId, added);
        // A repeated id is not pushed, so the earliest entry that names it keeps it.
        if (added)
            m_firstEntry.push_back(static_cast<std::uint32_t>(entry));
    };
    for (std::size_t entry = 0; entry < m_list.size(); ++entry) {
        name(m_list[entry].m_txId, entry);
        if (m_list[entry].m_backupTxId != 0)
            name(m_list[entry].m_backupTxId, entry);
    }
    m_indexed = true;
}

const TxAssignment *WorkingAssignments::Find(std::int32_t txId, bool &byBackup) const
{
    if (!m_indexed)
        Index();
    const std::uint32_t slot = m_slots.Find(txId);
    if (slot == TransponderSlots::kNone)
        return nullptr;
    const TxAssignment &entry = m_list[m_firstEntry[slot]];
    // An id in both fields counts as main.
    byBackup = entry.m_txId != txId;
    return &entry;
}
