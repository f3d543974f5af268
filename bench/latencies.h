/*
 * Threads add to one list under a mutex, and readers get a sorted copy that later additions leave
 * unchanged.
 */
#pragma once

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <vector>

// Times in milliseconds gathered from several threads, for the benchmarks' percentiles.
class Latencies
{
public:
    // Only the pointer is kept, so the text must outlive this object.
    Latencies(const char *name) : m_name(name) {}
    const char *Name() const { return m_name; }
    void Add(double ms)
    {
        std::lock_guard lock(m_mutex);
        m_values.push_back(ms);
    }
    std::size_t Count()
    {
        std::lock_guard lock(m_mutex);
        return m_values.size();
    }
    std::vector<double> Sorted()
    {
        std::lock_guard lock(m_mutex);
        // With nothing added the copy is empty, so callers must check before indexing.
        std::vector<double> values = m_values;
        std::sort(values.begin(), values.end());
        return values;
    }

private:
    const char *m_name;
    std::mutex m_mutex;
    std::vector<double> m_values;
};
