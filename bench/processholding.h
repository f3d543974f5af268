#pragma once

// What a benchmark's own process holds at one moment, for the memory benchmarks of the window
// (a binary that links test_heapcount): the heap in use, the resident memory and what the
// allocator holds beside the heap in use, each reported in bytes a crossing over a moment
// before.

#include "tests/support/heapcount.h"
#include "tests/support/residentmemory.h"

#include <benchmark/benchmark.h>

#include <string>

#include <malloc.h>

struct Holding
{
    double heap = 0.0;
    double resident = 0.0;
    double allocatorFree = 0.0;

    static Holding Now()
    {
        const struct mallinfo2 info = mallinfo2();
        return {static_cast<double>(g_heapInUse.load()), static_cast<double>(ResidentBytes()),
                static_cast<double>(info.fordblks)};
    }
    void Report(benchmark::State &state, const std::string &when, const Holding &before, double crossings) const
    {
        state.counters[when + "_heap_B"] = (heap - before.heap) / crossings;
        state.counters[when + "_resident_B"] = (resident - before.resident) / crossings;
        state.counters[when + "_free_B"] = (allocatorFree - before.allocatorFree) / crossings;
        state.counters[when + "_resident_MB"] = resident / 1e6;
    }
};
