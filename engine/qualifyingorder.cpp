// The qualifying order: the racers with laps by best lap, those without one after those with
// one, and racers of the same best lap in their order of the standings (the order a stable
// sort of the standings gives). It is built from the standings after an edit and kept as each
// crossing is scored, by moving the one racer whose figures changed.

#include "engine/racedata.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <vector>

namespace {

constexpr std::size_t kNotInStandings = std::numeric_limits<std::size_t>::max();

} // namespace

int CRaceData::GetSortedPlace(std::int32_t txId, int *place)
{
    std::lock_guard lock(m_mutex);
    const int index = m_sortedRacers.IndexOf(m_sortedRacers.FindPosition(txId));
    if (index < 0)
        return 0;
    if (place)
        *place = index + 1;
    return 1;
}

int CRaceData::FindSortedIndex(RacerRecord &racer, std::int32_t txId) const
{
    const POSITION position = m_sortedRacers.FindPosition(txId);
    if (!position)
        return -1;
    racer = m_sortedRacers.GetAt(position);
    return m_sortedRacers.IndexOf(position);
}

void CRaceData::RebuildQualifyingOrder()
{
    std::lock_guard lock(m_mutex);
    if (m_racers.IsEmpty())
        return;
    std::vector<const RacerRecord *> withLaps;
    withLaps.reserve(m_racers.GetCount());
    for (const RacerRecord &racer : m_racers)
        if (racer.m_laps != 0)
            withLaps.push_back(&racer);
    std::stable_sort(withLaps.begin(), withLaps.end(),
                     [](const RacerRecord *a, const RacerRecord *b) { return CompareBestLap(*a, *b) < 0; });
    m_sortedRacers.RemoveAll();
    for (const RacerRecord *racer : withLaps)
        m_sortedRacers.Add(*racer);
}

void CRaceData::KeepInQualifyingOrder(POSITION standing)
{
    const int place = m_racers.IndexOf(standing);
    if (place < 0)
        return;
    const RacerRecord &racer = m_racers.At(standing);
    RacerArray &order = m_sortedRacers;
    POSITION entry = order.FindPosition(racer.m_txId);
    if (racer.m_laps == 0) {
        if (entry)
            order.RemoveAt(entry);
        return;
    }
    if (entry)
        order.SetAt(entry, racer);
    else
        entry = order.AddTail(racer);

    // The others stand in order among themselves: his figures and his place in the standings
    // are all that changed. His place among them is sought by halves.
    const auto goesBefore = [&](const RacerRecord &other) {
        const int byBest = CompareBestLap(other, racer);
        if (byBest != 0)
            return byBest < 0;
        const int otherPlace = m_racers.IndexOf(m_racers.FindPosition(other.m_txId));
        return static_cast<std::size_t>(otherPlace < 0 ? kNotInStandings : otherPlace) <
               static_cast<std::size_t>(place);
    };
    const std::size_t from = static_cast<std::size_t>(order.IndexOf(entry));
    std::size_t low = 0;
    std::size_t high = order.GetSize() - 1;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (goesBefore(order[middle < from ? middle : middle + 1]))
            low = middle + 1;
        else
            high = middle;
    }
    order.MoveTo(entry, low);
}
