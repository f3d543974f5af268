#include "links/signlinewriter.h"

#include <system_error>

SignLineWriter::SignLineWriter(LostHandler lost) : m_lost(std::move(lost))
{
}

SignLineWriter::~SignLineWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_queue.clear();
        m_line.reset();
    }
    m_wake.notify_all();
    // At most the write in progress is waited for: every other wait of the writer ends at once.
    if (m_writer.joinable())
        m_writer.join();
}

bool SignLineWriter::Open(int port, int baud)
{
    auto line = std::make_shared<CSerialLine>();
    const bool opened = line->Open(port, baud) != 0;
    {
        std::lock_guard lock(m_mutex);
        m_queue.clear();
        m_line = opened ? std::move(line) : nullptr;
    }
    m_idle.notify_all();
    if (opened)
        StartWriter();
    return opened;
}

void SignLineWriter::StartWriter()
{
    if (m_writer.joinable())
        return;
    try {
        m_writer = std::thread(&SignLineWriter::WriterLoop, this);
    } catch (const std::system_error &) {
        // Without a thread the records wait for nothing: the board stays as it is.
        Close();
    }
}

void SignLineWriter::Close()
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.clear();
        m_line.reset();
    }
    m_idle.notify_all();
}

void SignLineWriter::Queue(std::string record)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_line)
            return;
        m_queue.push_back({std::move(record), {}});
    }
    m_wake.notify_all();
}

void SignLineWriter::QueuePause(std::chrono::milliseconds pause)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_line)
            return;
        m_queue.push_back({{}, pause});
    }
    m_wake.notify_all();
}

bool SignLineWriter::WaitUntilSent(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_idle.wait_for(lock, timeout, [this] { return m_queue.empty() && !m_writing; });
}

void SignLineWriter::WriterLoop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        if (m_stop)
            break;
        Entry entry = std::move(m_queue.front());
        m_queue.pop_front();
        if (entry.pause.count() > 0) {
            // Cut short by the end only: a record queued meanwhile waits its turn.
            m_writing = true;
            m_wake.wait_for(lock, entry.pause, [this] { return m_stop; });
            m_writing = false;
            m_idle.notify_all();
            continue;
        }
        const std::shared_ptr<CSerialLine> line = m_line;
        m_writing = true;
        lock.unlock();
        const bool present = line && line->IsAlive();
        if (present)
            line->Write(entry.record.data(), static_cast<int>(entry.record.size()));
        lock.lock();
        m_writing = false;
        if (line && !present && m_line == line) {
            m_line.reset();
            m_queue.clear();
            // Under the lock, so that a line opened meanwhile is not reported lost.
            m_lost();
        }
        m_idle.notify_all();
    }
}
