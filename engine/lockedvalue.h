#pragma once

#include <mutex>

// A value that one thread writes and others read whole, under a lock of its own.
template<typename T>
class LockedValue
{
public:
    T Load() const
    {
        std::lock_guard lock(m_mutex);
        return m_value;
    }
    void Store(const T &value)
    {
        std::lock_guard lock(m_mutex);
        m_value = value;
    }

private:
    mutable std::mutex m_mutex;
    T m_value{};
};
