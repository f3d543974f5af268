/*
 * Starts and ends the merging walk; Next and Keep run in between.
 */
#include "engine/returningwalk.h"

#include <utility>

ReturningWalk::ReturningWalk(CrossingArray &log, std::vector<SetAsideCrossings::Entry> returning)
    : m_log(log), m_logSize(log.size()), m_returning(std::move(returning)), m_nextReturning(m_returning.begin()),
      m_merging(!m_returning.empty()), m_unread(log.begin()), m_write(log.begin())
{
}

void ReturningWalk::End()
{
    // With as many kept as the log holds, no tail remains.
    if (m_kept < m_log.size())
        m_log.erase(m_write, m_log.end());
}
