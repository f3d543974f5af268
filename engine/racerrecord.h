#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct TxAssignment;

// One competitor's standing in the session, built up from his crossings. Times are decoder
// ticks; every number starts at 0 and every text empty.
struct RacerRecord
{
    std::int32_t m_txId = 0; // primary transponder, the key of every racer lookup
    std::string m_carNo;
    std::string m_fullName;
    std::string m_firstName;
    std::string m_lastName;
    std::string m_misc;
    std::uint32_t m_laps = 0; // counted laps + adjustment + marker offset: what is shown and ranked
    std::int32_t m_adjust = 0;
    std::uint32_t m_countedLaps = 0;
    std::int32_t m_bestLapNo = 0;
    std::uint8_t m_bBatterySeen = 0;
    std::int32_t m_startFlag = 0;
    std::int32_t m_validCrossings = 0;
    std::int32_t m_crossingCount = 0;
    std::int64_t m_lapTimeSum = 0;
    std::int64_t m_totalTime = 0; // race start to the last counted crossing
    std::int64_t m_lastCountedTime = 0;
    std::int64_t m_firstCountedTime = 0;
    std::int64_t m_lastRawTime = 0; // last crossing of any kind
    std::int64_t m_bestLap = 0;
    std::int64_t m_secondBestLap = 0;
    std::int64_t m_slowestLap = 0;
    std::int64_t m_elapsedSum = 0;
    std::int32_t m_spare = 0;
    std::string m_notes;
    std::uint8_t m_bRaceToYellowSeen = 0;
    std::uint8_t m_bFinished = 0;
    std::uint8_t m_bCountedSinceLeaderLap = 0;
    std::uint8_t m_bRMonitorSent = 0;
    std::int64_t m_qualifyTime = 0;
    // The decoder's last reads of his primary and of his backup transponder, for the backup
    // window: the same passing read twice comes once from each. A manual crossing is no read.
    std::optional<std::int64_t> m_lastPrimaryRead;
    std::optional<std::int64_t> m_lastBackupRead;

    // Takes the racer's id, car number, names, misc text and qualifying time from his
    // assignment. The full name is rebuilt only when both names are there.
    void TakeAssignment(const TxAssignment &assignment);
    // Takes in what the operator and live scoring gave another record of the same racer (his
    // other transponder): the lap adjustments add up, the notes follow each other, the marks
    // are kept when either has them. The scoring figures are the rescore's to rebuild.
    void TakeOver(const RacerRecord &other);
    // Takes the time of the lap just counted into the best, second best and slowest laps;
    // m_countedLaps already includes that lap.
    void RecordLapTime(std::int64_t lapTime);
};

// The qualifying order: by best lap ascending, racers without a best lap (0 or less) after
// every racer with one. Negative, 0 or positive as for qsort.
int CompareBestLap(const RacerRecord &a, const RacerRecord &b);
