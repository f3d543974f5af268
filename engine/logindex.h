#pragma once

#include "engine/crossingrecord.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>

// Where the history scans of live scoring stop in the crossing log: each transponder's newest
// entry, and the newest entries made under caution and under caution-score. It is kept as
// crossings are logged and rebuilt by the rescore, so that a racer back after a long absence is
// scored without a walk through the whole log.
//
// It describes the log as it was last told about it. Whoever asks checks first that it still
// does (Describes) and has it rebuilt when not; an answer is also checked against the entry it
// names, so a log changed behind its back costs one rebuild, never a wrong answer.
class LogIndex
{
public:
    void Rebuild(const CrossingArray &log);
    // The entry at the index was inserted into the log it describes.
    void Inserted(const CrossingArray &log, std::size_t at);
    // The entry follows the entries of the log described so far (a walk through the log).
    void Appended(const CrossingRecord &entry, std::size_t at);
    // Takes over what a walk through a whole log of the size found: the newest entries made
    // under caution and caution-score, then (Note) each transponder's newest entry.
    void Restart(std::size_t size, std::optional<std::size_t> caution,
                 std::optional<std::size_t> cautionScore, std::size_t transponders);
    void Note(std::int32_t txId, std::size_t newest) { m_newest[txId] = newest; }

    bool Describes(const CrossingArray &log) const { return m_size == log.size(); }
    std::optional<std::size_t> NewestOf(std::int32_t txId) const;
    // The newest entry made under caution, or under caution-score while racing to yellow.
    std::optional<std::size_t> NewestCaution(bool raceToYellow) const;

    // Whether the answers name entries of the log that still are what they were taken for.
    bool Agrees(const CrossingArray &log, std::int32_t txId) const;

private:
    void Take(const CrossingRecord &entry, std::size_t at);

    std::unordered_map<std::int32_t, std::size_t> m_newest;
    std::optional<std::size_t> m_caution;
    std::optional<std::size_t> m_cautionScore;
    std::size_t m_size = 0;
};
