#pragma once

#include <cstdint>
#include <deque>
#include <string>

// Transponder ids that mark entries of the crossing log which are not a racer's passing.
constexpr std::int32_t kCounterMarkerTx = 20000000; // every entry after it is credited one lap more
constexpr std::int32_t kFinishMarkerTx = 20000001;  // the finish flag

// One passing of the timing line by one transponder, as the decoder reported it or the operator
// entered it, with what scoring made of it. A plain record copied byte for byte; every field
// starts at 0.
struct CrossingRecord
{
    // The widest fields first and the flags in bits, so that the log of a long race (a million
    // entries and more) holds no padding.
    std::int64_t m_time = 0;     // decoder ticks
    std::int64_t m_prevTime = 0; // start of the lap this crossing ends
    std::int32_t m_txId = 0;
    std::int32_t m_power = 0; // only the low byte takes part in scoring
    std::int32_t m_hits = 0;
    std::int32_t m_loop = 0;
    std::uint32_t m_lap = 0;
    std::int32_t m_markerOffset = 0;
    std::uint32_t m_seq = 0; // decoder sequence number, 0 when not from a decoder
    // The transponder the decoder read when scoring took the crossing under the racer's
    // primary one (his backup transponder); 0 when it was read as m_txId. Only a read of the
    // racer's other transponder can be the same passing twice. The files keep it on the row.
    std::int32_t m_readTxId = 0;
    bool m_bForceCount : 1 = false;
    bool m_bPreStart : 1 = false;
    bool m_bCaution : 1 = false;
    bool m_bCautionScore : 1 = false;
    bool m_bRestart : 1 = false; // made under the red flag
    bool m_bMinTimeOk : 1 = false;
    bool m_bMinPowerOk : 1 = false;
    bool m_bDeleted : 1 = false;
    bool m_bManual : 1 = false;
    bool m_bCounted : 1 = false;
    bool m_bBattery : 1 = false;
    bool m_bNewLeader : 1 = false;
    bool m_bBackupDup : 1 = false;
    // Deleted by scoring because its racer had already taken the finish flag, not by the
    // operator: a rescore after the flag moved or went derives these deletions again and
    // leaves the operator's own alone. The files keep it on the row.
    bool m_bFinishDeleted : 1 = false;
    // Shown as a caution crossing because its racer had already reached the yellow when it was
    // made under caution-score, racing to the yellow: the rescore derives it again.
    bool m_bYellowFrozen : 1 = false;

    // The low byte of the power, as scoring compares it.
    std::uint8_t PowerByte() const { return static_cast<std::uint8_t>(m_power & 0xFF); }
    bool IsMarker() const { return m_txId == kCounterMarkerTx || m_txId == kFinishMarkerTx; }
    // Scored under the racer's primary transponder, remembering the one that was read.
    void ScoreUnder(std::int32_t primaryTx)
    {
        if (m_txId != primaryTx && m_readTxId == 0)
            m_readTxId = m_txId;
        m_txId = primaryTx;
    }
    bool ReadFromBackup() const { return m_readTxId != 0 && m_readTxId != m_txId; }
    // The transponder the decoder read, whichever racer the crossing is scored under.
    std::int32_t ReadTxId() const { return m_readTxId != 0 ? m_readTxId : m_txId; }
    // The same passing as the other: the same transponder read at the same time. A sequence
    // number alone is not enough: a decoder started again numbers its passings anew.
    bool SamePassing(const CrossingRecord &other) const
    {
        return ReadTxId() == other.ReadTxId() && m_time == other.m_time && !m_bManual &&
               !other.m_bManual;
    }
    bool operator==(const CrossingRecord &) const = default;
};

// A deque: appending never moves the whole log, and an entry inserted near the newest end
// moves only the few entries after it.
// The crossing's flags as letters, for the test shell and diagnostics: P pre-start, C caution,
// S caution-score, R restart, D deleted, M manual, F force count, t minimum time not met,
// p minimum power not met, B battery; "-" when there is none.
std::string DescribeCrossingFlags(const CrossingRecord &crossing);

// A crossing of a racer who has already taken the finish flag: deleted, and marked as deleted
// by the finish unless the operator had deleted it before.
void DeleteAfterFinish(CrossingRecord &crossing);

// A marker entry as the operator's commands put it into the log: manual, minimum time and
// power met, 255 hits, every other field 0.
CrossingRecord MakeMarker(std::int32_t markerTx, std::int64_t time = 0);

using CrossingArray = std::deque<CrossingRecord>;
