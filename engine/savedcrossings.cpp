/*
 * Packs the crossing log into small fixed-size entries and unpacks them by index. Take writes one
 * entry per crossing; when a figure exceeds its field, the entry carries kWide as its lap time and
 * the figures go to m_wide under the same index. The index operator looks for that mark and reads
 * them from one place or the other.
 */
#include "engine/savedcrossings.h"

#include <algorithm>

namespace {

// The figures an entry holds within it.
constexpr std::uint32_t kMostLaps = (1u << 24) - 1;
constexpr std::int32_t kMostHits = UINT16_MAX;
// The limits match the widths of Entry's fields, so a changed width needs its limit changed too:
// five bits hold loops 0 to 31.
constexpr std::int32_t kMostLoop = (1 << 5) - 1;

} // namespace

void SavedCrossings::Take(const CrossingArray &log)
{
    static_assert(sizeof(Entry) == kEntryBytes);
    m_entries.reserve(log.size());
    for (const CrossingRecord &crossing : log) {
        // Unsigned, so that no difference of two times overflows.
        const auto lapTicks = static_cast<std::int64_t>(static_cast<std::uint64_t>(crossing.m_time) -
                                                        static_cast<std::uint64_t>(crossing.m_prevTime));
        // Strictly above kWide, since that value is the mark. One misfit sends all four figures
        // apart: loop 32 with lap 7 stores lap 0 here and 7 in m_wide.
        const bool fits = lapTicks > kWide && lapTicks <= INT32_MAX && crossing.m_lap <= kMostLaps &&
                          crossing.m_hits >= 0 && crossing.m_hits <= kMostHits && crossing.m_loop >= 0 &&
                          crossing.m_loop <= kMostLoop;
        // The size before the push below is this entry's index, for its marks and for m_wide,
        // which so stays sorted by index.
        m_marks.Note(m_entries.size(), crossing);
        if (!fits)
            m_wide.push_back({m_entries.size(), lapTicks, crossing.m_hits, crossing.m_loop, crossing.m_lap});
        m_entries.push_back(Entry{
            crossing.m_time, crossing.m_txId, fits ? static_cast<std::int32_t>(lapTicks) : kWide,
            fits ? crossing.m_lap : 0, crossing.PowerByte(), static_cast<std::uint16_t>(fits ? crossing.m_hits : 0),
            static_cast<std::uint16_t>(fits ? crossing.m_loop : 0), crossing.m_bCaution, crossing.m_bMinTimeOk,
            crossing.m_bMinPowerOk, crossing.m_bRestart, crossing.m_bManual, crossing.m_bPreStart,
            crossing.m_bCautionScore, crossing.m_bDeleted, crossing.m_bBattery, crossing.m_bForceCount,
            crossing.m_bCounted});
    }
}

std::shared_ptr<const SavedCrossings> SavedCrossings::Of(const CrossingArray &log)
{
    auto saved = std::make_shared<SavedCrossings>();
    saved->Take(log);
    return saved;
}

SavedCrossing SavedCrossings::operator[](std::size_t index) const
{
    const Entry &entry = m_entries[index];
    SavedCrossing saved;
    saved.m_time = entry.time;
    saved.m_txId = entry.txId;
    saved.m_power = static_cast<std::uint8_t>(entry.power);
    saved.m_bCaution = entry.caution;
    saved.m_bMinTimeOk = entry.minTimeOk;
    saved.m_bMinPowerOk = entry.minPowerOk;
    saved.m_bRestart = entry.restart;
    saved.m_bManual = entry.manual;
    saved.m_bPreStart = entry.preStart;
    saved.m_bCautionScore = entry.cautionScore;
    saved.m_bDeleted = entry.deleted;
    saved.m_bBattery = entry.battery;
    saved.m_bForceCount = entry.forceCount;
    saved.m_bCounted = entry.counted;
    if (entry.lapTicks != kWide) {
        saved.m_lapTicks = entry.lapTicks;
        saved.m_hits = entry.hits;
        saved.m_loop = entry.loop;
        saved.m_lap = entry.lap;
        return saved;
    }
    // Take adds one Wide for each marked entry, in ascending index, so the binary search lands on
    // it and needs no check for the end.
    const auto wide = std::lower_bound(m_wide.begin(), m_wide.end(), index,
                                       [](const Wide &figures, std::size_t at) { return figures.index < at; });
    saved.m_lapTicks = wide->lapTicks;
    saved.m_hits = wide->hits;
    saved.m_loop = wide->loop;
    saved.m_lap = wide->lap;
    return saved;
}
