#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

// Process-wide mutexes and events found by name, in place of the system's named kernel objects.
// An object lives from its first use until the process ends, so a reference stays valid.

using NamedMutex = std::recursive_timed_mutex;

NamedMutex &GetNamedMutex(const std::string &name);

// A manual-reset event: once set it stays set until reset, and every waiter wakes.
class NamedEvent
{
public:
    void Set();
    void Reset();
    bool IsSet() const;
    // True when the event is set within the time.
    bool Wait(std::chrono::milliseconds timeout) const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_set = false;
};

NamedEvent &GetNamedEvent(const std::string &name);
// The same event for holders that come and go (each opening of a link names its own): the name
// is forgotten once the last holder lets go, unless GetNamedEvent has made it permanent.
std::shared_ptr<NamedEvent> ShareNamedEvent(const std::string &name);
// The names the registry holds now.
std::size_t NamedEventCount();

// Waits for the named mutex for up to the time; the lock is released when the guard ends.
class TimedLock
{
public:
    TimedLock(NamedMutex &mutex, std::chrono::milliseconds timeout);
    ~TimedLock();
    TimedLock(const TimedLock &) = delete;
    TimedLock &operator=(const TimedLock &) = delete;

    bool Locked() const { return m_locked; }
    explicit operator bool() const { return m_locked; }

private:
    NamedMutex &m_mutex;
    bool m_locked;
};
