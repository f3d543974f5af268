#pragma once

#include <cstdint>
#include <functional>

// Elapsed wall time on the high-resolution monotonic counter. It can be started fresh, paused
// and resumed, read while running, and takes the measured cost of one start/stop pair off every
// measurement. The sign of the count carries the state: above 0 running (the count is the
// counter value the run started at, moved back by the time kept from earlier runs), 0 reset,
// below 0 stopped with minus the count elapsed.
class CStopwatch
{
public:
    explicit CStopwatch(bool startNow = false);
    CStopwatch(const CStopwatch &other);
    CStopwatch &operator=(const CStopwatch &other);
    virtual ~CStopwatch();

    void Init(bool startNow);
    void Start(bool reset = true);
    void Stop();
    double GetElapsedMs() const;
    bool IsRunning() const;

    static bool IsHighResolution();
    static double SecondsPerTick();
    static double MillisecondsPerTick();
    static double MicrosecondsPerTick();

    // Where the counter comes from. The frequency is read once, by the first stopwatch of the
    // process; 0 from the source means no counter, which the stopwatch takes as 1.
    struct CounterSource
    {
        std::function<std::int64_t()> now;
        std::function<std::int64_t()> frequency;
    };
    // Replaces the counter and makes the next stopwatch read the frequency and calibrate
    // again; an empty source restores the monotonic clock.
    static void SetCounterSource(CounterSource source);

protected:
    virtual void Lock() {}
    virtual void Unlock() {}

private:
    static std::int64_t ReadCounter();

    std::int64_t m_count = 0;
};
