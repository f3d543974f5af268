#pragma once

#include "engine/setasidecrossings.h"

#include <cstddef>
#include <deque>
#include <vector>

// The log walked once with the crossings set aside back in their places: each entry of the
// merged log is read in turn, and those the walker keeps are written from the front, over
// entries already read. One kept where an entry of the log is not read yet moves that entry
// aside first, so that every entry is read once and no second log is built.
class ReturningWalk
{
public:
    // The crossings come with their places, in order (SetAsideCrossings::TakeAll).
    ReturningWalk(CrossingArray &log, std::vector<SetAsideCrossings::Entry> returning);

    // The next entry of the merged log, null at the end; it stays valid until the next call.
    const CrossingRecord *Next(bool &wasSetAside);
    // The entry goes into the log at the next place kept (Kept()); an entry read and not kept
    // leaves it.
    void Keep(const CrossingRecord &entry);
    std::size_t Kept() const { return m_kept; }
    // The log ends after the entries kept; every entry has been read.
    void End();

private:
    CrossingArray &m_log;
    const std::size_t m_logSize;
    std::vector<SetAsideCrossings::Entry> m_returning;
    std::vector<SetAsideCrossings::Entry>::const_iterator m_nextReturning;
    const bool m_merging; // there are crossings to put back
    std::size_t m_logRead = 0; // entries of the log read, its own and those moved aside
    // Entries of the log written over before they were read, in order; the first is the entry
    // read last when it came from there.
    std::deque<CrossingRecord> m_movedAside;
    bool m_readMovedAside = false;
    CrossingArray::iterator m_unread; // the first entry of the log neither read nor moved aside
    std::size_t m_unreadAt = 0;
    CrossingArray::iterator m_write;
    std::size_t m_kept = 0;
};

// Inline: the walk calls both for every entry of the log.
inline const CrossingRecord *ReturningWalk::Next(bool &wasSetAside)
{
    if (!m_merging) {
        wasSetAside = false;
        if (m_unreadAt == m_logSize)
            return nullptr;
        ++m_unreadAt;
        return &*m_unread++;
    }
    if (m_readMovedAside) {
        m_movedAside.pop_front();
        m_readMovedAside = false;
    }
    // A crossing set aside goes before the entry of the log whose place it names.
    wasSetAside = m_nextReturning != m_returning.end() && m_nextReturning->before <= m_logRead;
    if (wasSetAside)
        return &(m_nextReturning++)->crossing;
    if (!m_movedAside.empty()) {
        m_readMovedAside = true;
        ++m_logRead;
        return &m_movedAside.front();
    }
    if (m_unreadAt == m_logSize)
        return nullptr;
    ++m_logRead;
    ++m_unreadAt;
    return &*m_unread++;
}

inline void ReturningWalk::Keep(const CrossingRecord &entry)
{
    // Without crossings to put back, the walk writes only over entries it has read.
    if (!m_merging) {
        *m_write++ = entry;
        ++m_kept;
        return;
    }
    if (m_kept == m_unreadAt && m_unreadAt < m_logSize) {
        m_movedAside.push_back(*m_unread++);
        ++m_unreadAt;
    }
    if (m_kept < m_log.size()) {
        *m_write++ = entry;
    } else {
        // Every entry of the log is read: the log grows at its end.
        m_log.push_back(entry);
        m_write = m_log.end();
    }
    ++m_kept;
}
