#include "platform/namedsync.h"

#include <map>
#include <memory>

namespace {

template<typename T>
T &FindOrCreate(std::map<std::string, std::unique_ptr<T>> &objects, std::mutex &guard,
                const std::string &name)
{
    std::lock_guard lock(guard);
    auto &slot = objects[name];
    if (!slot)
        slot = std::make_unique<T>();
    return *slot;
}

} // namespace

NamedMutex &GetNamedMutex(const std::string &name)
{
    static std::mutex guard;
    static std::map<std::string, std::unique_ptr<NamedMutex>> mutexes;
    return FindOrCreate(mutexes, guard, name);
}

NamedEvent &GetNamedEvent(const std::string &name)
{
    static std::mutex guard;
    static std::map<std::string, std::unique_ptr<NamedEvent>> events;
    return FindOrCreate(events, guard, name);
}

void NamedEvent::Set()
{
    {
        std::lock_guard lock(m_mutex);
        m_set = true;
    }
    m_changed.notify_all();
}

void NamedEvent::Reset()
{
    std::lock_guard lock(m_mutex);
    m_set = false;
}

bool NamedEvent::IsSet() const
{
    std::lock_guard lock(m_mutex);
    return m_set;
}

bool NamedEvent::Wait(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [this] { return m_set; });
}

namespace {

bool TryLockFor(NamedMutex &mutex, std::chrono::milliseconds timeout)
{
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer of this tool chain does not see a lock taken by a timed wait on the
    // steady clock (pthread_mutex_clocklock) and then reports its unlock as a fault; under it
    // the wait runs on the system clock, whose timed lock it does see.
    return mutex.try_lock_until(std::chrono::system_clock::now() + timeout);
#else
    return mutex.try_lock_for(timeout);
#endif
}

} // namespace

TimedLock::TimedLock(NamedMutex &mutex, std::chrono::milliseconds timeout)
    : m_mutex(mutex), m_locked(TryLockFor(mutex, timeout))
{
}

TimedLock::~TimedLock()
{
    if (m_locked)
        m_mutex.unlock();
}
