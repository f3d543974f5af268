#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

// A call made at most once per interval however often it is asked for, on the owner's thread:
// an ask after a quiet interval runs it at once, the asks that follow within the interval run it
// once more at the interval's end. For the window's work after new crossings, which a decoder
// delivers by the hundred a second: the window follows them a few dozen times a second and
// never queues work of its own behind them.
class CoalescedCall : public QObject
{
public:
    CoalescedCall(QObject *owner, std::chrono::milliseconds interval, std::function<void()> call);

    void Ask();
    // An ask is waiting for the interval's end.
    bool IsPending() const { return m_timer.isActive(); }

private:
    void Run();

    std::chrono::milliseconds m_interval;
    std::function<void()> m_call;
    QTimer m_timer;
    QElapsedTimer m_sinceRun;
};
