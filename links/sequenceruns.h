#pragma once

#include <cstdint>
#include <map>

// A set of a decoder's sequence numbers held as runs: all of them before the first lacking,
// and runs of those after it. A decoder numbers its crossings in turn, so a session's hold few
// runs however many crossings it has: one for each stretch still lacking.
class SequenceRuns
{
public:
    // Every sequence before `firstLacking`, and none after.
    void Reset(std::uint32_t firstLacking);
    void Add(std::uint32_t sequence) { AddRange(sequence, sequence); }
    void AddRange(std::uint32_t first, std::uint32_t last);
    // The sequences after the highest one seen up to this one, and it: a decoder's live
    // numbering passes over what it skipped.
    void AddThrough(std::uint32_t sequence);
    // Seen without being held: AddThrough passes over nothing up to it.
    void Saw(std::uint32_t sequence);
    std::uint32_t FirstLacking() const { return static_cast<std::uint32_t>(m_firstLacking); }
    // Calls `f(first, last)` for each run after the first lacking.
    template <class F> void ForEachRun(F f) const
    {
        for (const auto &[first, last] : m_runs)
            f(static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(last));
    }

private:
    std::uint64_t m_firstLacking = 0;
    // The highest sequence held or seen.
    std::int64_t m_highest = -1;
    std::map<std::uint64_t, std::uint64_t> m_runs; // first -> last, after m_firstLacking
};
