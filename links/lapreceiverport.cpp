#include "links/lapreceiverport.h"

#include "platform/messagebox.h"

#include <chrono>
#include <system_error>

namespace {

constexpr int kLapReceiverBaud = 2400;
constexpr auto kPause = std::chrono::milliseconds(20);
constexpr auto kQueueWait = std::chrono::milliseconds(500);
constexpr auto kWriterEndWait = std::chrono::milliseconds(5000);

} // namespace

CLapReceiverPort::CLapReceiverPort() = default;

CLapReceiverPort::~CLapReceiverPort()
{
    Close();
    JoinFinishedWriter();
}

int CLapReceiverPort::Open(int port)
{
    if (IsRunning())
        return -1;
    JoinFinishedWriter();
    if (!OpenPort(port))
        return -1;
    {
        std::lock_guard wake(m_wakeMutex);
        m_stopRequested = false;
        m_writerDone = false;
    }
    try {
        m_hThread = std::thread(&CLapReceiverPort::WriterLoop, this);
    } catch (const std::system_error &) {
        return -1;
    }
    return 0;
}

bool CLapReceiverPort::OpenPort(int port)
{
    {
        std::lock_guard lock(m_mutex);
        m_pLine.reset();
        m_queue.clear();
        auto line = std::make_unique<CSerialLine>();
        if (line->Open(port, kLapReceiverBaud)) {
            m_pLine = std::move(line);
            return true;
        }
    }
    ShowMessageBox("Cannot Open COM to Pellorix");
    return false;
}

void CLapReceiverPort::QueueLine(std::string text)
{
    TimedLock lock(m_mutex, kQueueWait);
    if (!lock || !m_pLine)
        return;
    if (m_queue.size() >= kQueueLimit)
        m_queue.pop_front();
    m_queue.push_back(std::move(text));
}

void CLapReceiverPort::Close()
{
    {
        std::lock_guard lock(m_mutex);
        m_pLine.reset();
        m_queue.clear();
    }
    if (!m_hThread.joinable())
        return;
    bool ended = false;
    {
        std::unique_lock wake(m_wakeMutex);
        m_stopRequested = true;
        m_wake.notify_all();
        ended = m_wake.wait_for(wake, kWriterEndWait, [this] { return m_writerDone; });
    }
    if (ended)
        m_hThread.join();
    else
        m_lateWriter = std::move(m_hThread);
}

void CLapReceiverPort::JoinFinishedWriter()
{
    if (m_lateWriter.joinable())
        m_lateWriter.join();
}

bool CLapReceiverPort::IsRunning() const
{
    return m_hThread.joinable();
}

bool CLapReceiverPort::HasPort() const
{
    std::lock_guard lock(m_mutex);
    return m_pLine != nullptr;
}

std::size_t CLapReceiverPort::QueuedCount() const
{
    std::lock_guard lock(m_mutex);
    return m_queue.size();
}

void CLapReceiverPort::WriterLoop()
{
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (!m_pLine)
                break;
            if (!m_queue.empty()) {
                const std::string &line = m_queue.front();
                m_pLine->Write(line.data(), static_cast<int>(line.size()));
                m_queue.pop_front();
            }
        }
        std::unique_lock wake(m_wakeMutex);
        if (m_wake.wait_for(wake, kPause, [this] { return m_stopRequested; }))
            break;
    }
    std::lock_guard wake(m_wakeMutex);
    m_writerDone = true;
    m_wake.notify_all();
}
