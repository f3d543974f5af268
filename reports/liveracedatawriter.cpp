/*
 * Runs file rewrites on one background thread, steered by two counters under one mutex.
 * RequestWrite raises m_asked, Run brings m_written up to it, and WaitUntilWritten waits for the
 * count it saw on entry, so later asks do not lengthen the wait. The first request starts the
 * thread, and the destructor joins it.
 */
#include "reports/liveracedatawriter.h"

#include "reports/racedataxml.h"

LiveRaceDataWriter::LiveRaceDataWriter(CRaceData &race) : m_race(race) {}

LiveRaceDataWriter::~LiveRaceDataWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void LiveRaceDataWriter::RequestWrite()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_asked;
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Run(); });
    }
    m_changed.notify_all();
}

bool LiveRaceDataWriter::WaitUntilWritten(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    const std::uint64_t asked = m_asked;
    return m_changed.wait_for(lock, timeout, [&] { return m_written >= asked; });
}

void LiveRaceDataWriter::Run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopping || m_written < m_asked; });
        // Tested before the counters, so asks still unanswered at destruction are dropped.
        if (m_stopping)
            return;
        // Every ask so far is answered by this rewrite, which reads the race data after them.
        const std::uint64_t answering = m_asked;
        // Released for the write so that RequestWrite can go on counting: if m_asked rises from 1
        // to 4 meanwhile, m_written becomes 1 and a single further rewrite answers 4.
        lock.unlock();
        WriteLiveRaceData(m_race);
        lock.lock();
        m_written = answering;
        m_changed.notify_all();
    }
}
