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

namespace {

struct EventRegistry
{
    std::mutex guard;
    std::map<std::string, std::weak_ptr<NamedEvent>> events;
    // The events handed out by reference, which live until the process ends.
    std::map<std::string, std::shared_ptr<NamedEvent>> permanent;
};

// Never destroyed: events may be let go by other objects' destructors at process exit.
EventRegistry &Events()
{
    static EventRegistry *const registry = new EventRegistry;
    return *registry;
}

// The caller holds the registry's lock.
std::shared_ptr<NamedEvent> FindOrCreateEvent(EventRegistry &registry, const std::string &name)
{
    std::weak_ptr<NamedEvent> &slot = registry.events[name];
    std::shared_ptr<NamedEvent> event = slot.lock();
    if (!event) {
        event = std::shared_ptr<NamedEvent>(new NamedEvent, [name](NamedEvent *gone) {
            delete gone;
            EventRegistry &events = Events();
            std::lock_guard lock(events.guard);
            // The name may have been given to a new event meanwhile.
            const auto entry = events.events.find(name);
            if (entry != events.events.end() && entry->second.expired())
                events.events.erase(entry);
        });
        slot = event;
    }
    return event;
}

} // namespace

NamedEvent &GetNamedEvent(const std::string &name)
{
    EventRegistry &registry = Events();
    std::lock_guard lock(registry.guard);
    std::shared_ptr<NamedEvent> &kept = registry.permanent[name];
    if (!kept)
        kept = FindOrCreateEvent(registry, name);
    return *kept;
}

std::shared_ptr<NamedEvent> ShareNamedEvent(const std::string &name)
{
    EventRegistry &registry = Events();
    std::lock_guard lock(registry.guard);
    return FindOrCreateEvent(registry, name);
}

std::size_t NamedEventCount()
{
    EventRegistry &registry = Events();
    std::lock_guard lock(registry.guard);
    return registry.events.size();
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
