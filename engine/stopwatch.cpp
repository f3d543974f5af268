/*
 * Measures elapsed time by arithmetic on one signed tick count: starting adds the counter,
 * stopping subtracts it, and a reading stops a copy. The counter source, its frequency and the
 * calibrated overhead are shared by the whole process. Init fills the last two when the frequency
 * is still 0; the copy constructor skips Init and takes only the count.
 */
#include "engine/stopwatch.h"

#include "platform/clock.h"

#include <atomic>
#include <mutex>

namespace {

std::atomic<std::int64_t> g_frequency{0};
std::atomic<std::int64_t> g_overhead{0};

std::mutex g_sourceMutex;
CStopwatch::CounterSource g_source;

// Returns a copy, so the source's functions run without the mutex held.
CStopwatch::CounterSource CurrentSource()
{
    std::lock_guard lock(g_sourceMutex);
    return g_source;
}

} // namespace

std::int64_t CStopwatch::ReadCounter()
{
    const CounterSource source = CurrentSource();
    return source.now ? source.now() : MonotonicNanoseconds();
}

void CStopwatch::SetCounterSource(CounterSource source)
{
    std::lock_guard lock(g_sourceMutex);
    g_source = std::move(source);
    g_frequency = 0;
    g_overhead = 0;
}

CStopwatch::CStopwatch(bool startNow)
{
    Init(startNow);
}

CStopwatch::CStopwatch(const CStopwatch &other)
{
    const_cast<CStopwatch &>(other).Lock();
    m_count = other.m_count;
    const_cast<CStopwatch &>(other).Unlock();
}

CStopwatch &CStopwatch::operator=(const CStopwatch &other)
{
    // Must precede the locking: a derived non-recursive lock would otherwise be taken twice.
    if (this == &other)
        return *this;
    Lock();
    const_cast<CStopwatch &>(other).Lock();
    m_count = other.m_count;
    const_cast<CStopwatch &>(other).Unlock();
    Unlock();
    return *this;
}

CStopwatch::~CStopwatch() = default;

void CStopwatch::Init(bool startNow)
{
    if (g_frequency.load() == 0) {
        const CounterSource source = CurrentSource();
        std::int64_t frequency = source.frequency ? source.frequency() : 1000000000;
        // Keeps 0 free to mean "not read yet".
        if (frequency <= 0)
            frequency = 1;
        g_overhead = 0;
        Lock();
        m_count = 0;
        Unlock();
        Start(false);
        Stop();
        g_overhead = m_count;
        // Stored after the overhead, since a nonzero frequency makes later calls skip calibration.
        g_frequency = frequency;
    }
    Lock();
    m_count = 0;
    Unlock();
    if (startNow)
        Start(false);
}

void CStopwatch::Start(bool reset)
{
    const std::int64_t now = ReadCounter();
    Lock();
    // Resuming at 2000 with 480 ticks kept gives -480 + 2000 = 1520.
    if (!reset && m_count < 0)
        m_count += now;
    else
        m_count = now;
    Unlock();
}

void CStopwatch::Stop()
{
    Lock();
    if (m_count > 0) {
        m_count -= ReadCounter();
        const std::int64_t overhead = g_overhead.load();
        // The overhead is zero or negative, like a stopped count. With -20, a run from 1000 to
        // 1500 gives -500, then -480; a run no longer than the overhead becomes 0.
        if (m_count >= overhead)
            m_count = 0;
        else
            m_count -= overhead;
    }
    Unlock();
}

double CStopwatch::GetElapsedMs() const
{
    // The original keeps running; Stop leaves an already stopped copy unchanged.
    CStopwatch copy(*this);
    copy.Stop();
    const std::int64_t frequency = g_frequency.load();
    if (frequency == 0)
        return 0.0;
    return static_cast<double>(-copy.m_count) * 1000.0 / static_cast<double>(frequency);
}

bool CStopwatch::IsRunning() const
{
    const_cast<CStopwatch *>(this)->Lock();
    const bool running = m_count > 0;
    const_cast<CStopwatch *>(this)->Unlock();
    return running;
}

bool CStopwatch::IsHighResolution()
{
    // False both before calibration (0) and for the fallback frequency of 1.
    return g_frequency.load() >= 2;
}

// Before any stopwatch has read the frequency it is 0; the tick sizes are then 0 rather than a
// division by zero.
double CStopwatch::SecondsPerTick()
{
    const std::int64_t frequency = g_frequency.load();
    return frequency ? 1.0 / static_cast<double>(frequency) : 0.0;
}

double CStopwatch::MillisecondsPerTick()
{
    const std::int64_t frequency = g_frequency.load();
    return frequency ? 1000.0 / static_cast<double>(frequency) : 0.0;
}

double CStopwatch::MicrosecondsPerTick()
{
    const std::int64_t frequency = g_frequency.load();
    return frequency ? 1000000.0 / static_cast<double>(frequency) : 0.0;
}
