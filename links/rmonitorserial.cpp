#include "links/rmonitorserial.h"

#include "engine/raceengine.h"
#include "links/rmonitorrecords.h"
#include "platform/namedsync.h"

#include <chrono>
#include <mutex>
#include <system_error>

std::deque<std::string> g_RMonFlagQueue;
std::deque<std::string> g_RMonLineQueue;

namespace {

using namespace std::chrono_literals;

constexpr auto kPassInterval = 20ms;
constexpr auto kQueueLockWait = 1000ms;

} // namespace

void QueueRMonitorSerialLine(const std::string &line)
{
    std::lock_guard lock(GetNamedMutex(kRMonDataMutexName));
    (IsRMonitorHeartbeat(line) ? g_RMonFlagQueue : g_RMonLineQueue).push_back(line);
}

void ClearRMonitorSerialQueues()
{
    std::lock_guard lock(GetNamedMutex(kRMonDataMutexName));
    g_RMonFlagQueue.clear();
    g_RMonLineQueue.clear();
}

CRMonitorSerialSender::CRMonitorSerialSender() = default;

CRMonitorSerialSender::~CRMonitorSerialSender()
{
    Stop();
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
    GetNamedEvent(kRMonStopEventName).Reset();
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
        GetNamedEvent(kRMonStopEventName).Set();
        m_pRMonSenderThread.join();
    }
    m_pRMonSerialLine.reset();
}

void CRMonitorSerialSender::WriteFirstLine(std::deque<std::string> &queue)
{
    std::string line;
    {
        TimedLock lock(GetNamedMutex(kRMonDataMutexName), kQueueLockWait);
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
    NamedEvent &stop = GetNamedEvent(kRMonStopEventName);
    while (!stop.IsSet()) {
        WriteFirstLine(g_RMonFlagQueue);
        WriteFirstLine(g_RMonLineQueue);
        stop.Wait(kPassInterval);
    }
    ClearRMonitorSerialQueues();
}

CRMonitorSerialSender &TheRMonitorSerialSender()
{
    static CRMonitorSerialSender sender;
    return sender;
}

void InstallRMonitorSerialSender(CRaceEngine &engine)
{
    engine.SetRMonitorSerialOutput(&TheRMonitorSerialSender());
}
