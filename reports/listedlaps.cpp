/*
 * Groups the laps of the log by transponder in one array: the constructor gives each transponder a
 * slot, counts its laps, turns the counts into offsets and copies the laps, and Of then hands out
 * a racer's stretch without searching. The log must not change between the two walks, or the
 * counts would no longer fit.
 */
#include "reports/listedlaps.h"

#include "engine/transponderslots.h"
#include "platform/largecopy.h"
#include "reports/sessiontexts.h"

#include <numeric>

ListedLaps::Lap ListedLaps::LapOf(const CrossingRecord &crossing, std::size_t position)
{
    return {LapSeconds(crossing), position, crossing.m_lap, crossing.m_bCautionScore, crossing.m_bManual};
}

ListedLaps::ListedLaps(const CRaceData &race, const std::vector<const RacerRecord *> &racers)
    : m_laps(nullptr, Free{0})
{
    TransponderSlots transponders(racers.size());
    m_transponderOf.reserve(racers.size());
    for (const RacerRecord *racer : racers) {
        bool added = false;
        m_transponderOf.push_back(transponders.Add(racer->m_txId, added));
    }
    // The first walk counts each transponder's laps, the second puts them in their places.
    m_begins.assign(transponders.Count() + 1, 0);
    for (const CrossingRecord &crossing : race.m_crossings) {
        if (!IsListedLap(crossing))
            continue;
        if (const std::uint32_t slot = transponders.Find(crossing.m_txId); slot != TransponderSlots::kNone)
            ++m_begins[slot + 1];
    }
    // Counts of 2 and 3 laps stand as 0, 2, 3 and become 0, 2, 5: slot 1 begins at 2 and ends at
    // 5, the total.
    std::partial_sum(m_begins.begin(), m_begins.end(), m_begins.begin());
    const std::size_t count = m_begins.back();
    m_laps = std::unique_ptr<Lap[], Free>(static_cast<Lap *>(AllocateLargeCopy(count * sizeof(Lap))), Free{count});
    std::vector<std::size_t> next(m_begins.begin(), m_begins.end() - 1);
    std::size_t position = 0;
    for (const CrossingRecord &crossing : race.m_crossings) {
        // Counted before the skip, so that unlisted entries take up positions too.
        ++position;
        if (!IsListedLap(crossing))
            continue;
        if (const std::uint32_t slot = transponders.Find(crossing.m_txId); slot != TransponderSlots::kNone)
            m_laps[next[slot]++] = LapOf(crossing, position);
    }
}

std::span<const ListedLaps::Lap> ListedLaps::Of(std::size_t racer) const
{
    const std::uint32_t slot = m_transponderOf[racer];
    return {m_laps.get() + m_begins[slot], m_begins[slot + 1] - m_begins[slot]};
}

void ListedLaps::Free::operator()(Lap *laps) const
{
    // The size must match the one allocated, which is why the deleter carries the count.
    FreeLargeCopy(laps, count * sizeof(Lap));
}
