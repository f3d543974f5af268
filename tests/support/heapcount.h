#pragma once

// The heap of a binary that links heapcount.cpp (a benchmark, a test of memory), whose allocation
// operators keep the bytes in use and their high-water mark (std::malloc's own callers are not
// counted).

#include <atomic>
#include <cstddef>

extern std::atomic<std::size_t> g_heapInUse;
extern std::atomic<std::size_t> g_heapPeak;

// The peak of the heap from now on, beyond what it holds now.
class HeapPeak
{
public:
    HeapPeak() : m_base(g_heapInUse.load()) { g_heapPeak.store(m_base); }
    std::size_t Added() const { return g_heapPeak.load() - m_base; }

private:
    std::size_t m_base;
};
