#include "links/rmonitorserial.h"

#include "links/rmonitorrecords.h"

#include <chrono>
#include <mutex>
#include <system_error>

namespace {

using namespace std::chrono_literals;

constexpr auto kPassInterval = 20ms;
constexpr auto kQueueLockWait = 1000ms;

} // namespace

CRMonitorSerialSender::CRMonitorSerialSender() = default;

CRMonitorSerialSender::~CRMonitorSerialSender()
{
    Stop();
}

void CRMonitorSerialSender::QueueLine(const std::string &line)
{
    std::lock_guard lock(m_queueMutex);
    (IsRMonitorHeartbeat(line) ? m_flagQueue : m_lineQueue).push_back(line);
}

void CRMonitorSerialSender::ClearQueues()
{
    std::lock_guard lock(m_queueMutex);
    m_flagQueue.clear();
    m_lineQueue.clear();
}

std::deque<std::string> CRMonitorSerialSender::FlagQueue() const
{
    std::lock_guard lock(m_queueMutex);
    return m_flagQueue;
}

std::deque<std::string> CRMonitorSerialSender::LineQueue() const
{
    std::lock_guard lock(m_queueMutex);
    return m_lineQueue;
}

int CRMonitorSerialSender::Start(int port)
{
    Stop();
    auto line = std::make_unique<CSerialLine>();
    if (!line->Open(port, kBaud))
        return -1;
    m_pRMonSerialLine = std::move(line);
    // Reset here rather than by the worker: a stop asked before the worker first ran must
    // still be seen by it.
    m_stop.Reset();
    try {
        m_pRMonSenderThread = std::thread([this] { RMonitorSerialThreadProc(); });
    } catch (const std::system_error &) {
        m_pRMonSerialLine.reset();
        return -1;
    }
    return 0;
}

void CRMonitorSerialSender::Stop()
{
    if (m_pRMonSenderThread.joinable()) {
        m_stop.Set();
        m_pRMonSenderThread.join();
    }
    m_pRMonSerialLine.reset();
}

void CRMonitorSerialSender::WriteFirstLine(std::deque<std::string> &queue)
{
    std::string line;
    {
        TimedLock lock(m_queueMutex, kQueueLockWait);
        if (!lock || queue.empty())
            return;
        line = std::move(queue.front());
        queue.pop_front();
    }
    // A write that fails (the port gone) loses the line; the next one is tried all the same.
    m_pRMonSerialLine->Write(line.data(), static_cast<int>(line.size()));
}

void CRMonitorSerialSender::RMonitorSerialThreadProc()
{
    while (!m_stop.IsSet()) {
        WriteFirstLine(m_flagQueue);
        WriteFirstLine(m_lineQueue);
        m_stop.Wait(kPassInterval);
    }
    ClearQueues();
}
