#pragma once

#include "engine/crossingrecord.h"
#include "engine/crossingrowmarks.h"
#include "platform/largecopy.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// What a save takes of an entry of the crossing log, under the names of the entry's fields: the
// results file's row and the lap its copy for the upload lists.
struct SavedCrossing
{
    std::uint8_t PowerByte() const { return m_power; }

    std::int64_t m_time = 0;
    std::int64_t m_lapTicks = 0; // the entry's time less the start of the lap it ends
    std::int32_t m_txId = 0;
    std::int32_t m_hits = 0;
    std::int32_t m_loop = 0;
    std::uint32_t m_lap = 0;
    std::uint8_t m_power = 0;
    bool m_bCaution = false;
    bool m_bMinTimeOk = false;
    bool m_bMinPowerOk = false;
    bool m_bRestart = false;
    bool m_bManual = false;
    bool m_bPreStart = false;
    bool m_bCautionScore = false;
    bool m_bDeleted = false;
    bool m_bBattery = false;
    bool m_bForceCount = false;
    bool m_bCounted = false;
};

// The crossing log as a save takes it while the race data is held, in the room kept for a
// save's copy (KeepRoomForResultsCopy), so that every file of the save is made of one moment of
// the race after the hold, on threads of their own: the results file's rows and the laps of its
// copy for the upload alike. Shared by the writers of those files, never changed once taken.
//
// The room is held beside the log all the while a session is timed, so an entry takes 24 bytes
// of it: the figures of a race (a lap count, hits, a loop, a lap time of under nine hours)
// within their entry, those beyond apart.
class SavedCrossings
{
public:
    // The caller holds the race-data mutex; only the log is read, so that the rest of the race
    // may be read beside it on another thread.
    void Take(const CrossingArray &log);
    // A copy taken of the log at once.
    static std::shared_ptr<const SavedCrossings> Of(const CrossingArray &log);

    std::size_t size() const { return m_entries.size(); }
    SavedCrossing operator[](std::size_t index) const;
    // What the entry's row keeps for the rescore.
    CrossingRowMarks MarksOf(std::size_t index) const { return m_marks.Of(index); }

    // The bytes an entry takes of the room.
    static constexpr std::size_t kEntryBytes = 24;

private:
    struct Entry
    {
        std::int64_t time;
        std::int32_t txId;
        std::int32_t lapTicks; // kWide: the entry's figures are apart
        std::uint32_t lap : 24, power : 8;
        std::uint16_t hits;
        std::uint16_t loop : 5, caution : 1, minTimeOk : 1, minPowerOk : 1, restart : 1, manual : 1,
            preStart : 1, cautionScore : 1, deleted : 1, battery : 1, forceCount : 1, counted : 1;
    };
    struct Wide
    {
        std::size_t index;
        std::int64_t lapTicks;
        std::int32_t hits;
        std::int32_t loop;
        std::uint32_t lap;
    };
    static constexpr std::int32_t kWide = INT32_MIN;

    std::vector<Entry, LargeCopyAllocator<Entry>> m_entries;
    // The figures of the entries they do not fit in, by the entry's index.
    std::vector<Wide> m_wide;
    RowMarksByIndex m_marks;
};
