#include "engine/setasidecrossings.h"

#include <algorithm>
#include <utility>

namespace {

// Moves the place to where the crossing stands in time order among the decoder's crossings
// around it. Markers are passed by nowhere: the log holds them where the operator put them.
std::size_t PlaceInTimeOrder(const CrossingArray &log, std::size_t place, std::int64_t time)
{
    place = std::min(place, log.size());
    while (place > 0 && !log[place - 1].IsMarker() && log[place - 1].m_time > time)
        --place;
    while (place < log.size() && !log[place].IsMarker() && log[place].m_time < time)
        ++place;
    return place;
}

} // namespace

void SetAsideCrossings::Clear()
{
    m_entries.clear();
    m_passings.clear();
    m_newestTime = 0;
}

void SetAsideCrossings::Add(const CrossingRecord &crossing, std::size_t before)
{
    // Decoder crossings only: the same passing is kept once. The rescore sets aside in time
    // order, so a key mostly goes at the end.
    if (!crossing.m_bManual) {
        const Passing key{crossing.m_time, crossing.ReadTxId()};
        const auto at = m_passings.empty() || m_passings.back() < key
                            ? m_passings.end()
                            : std::lower_bound(m_passings.begin(), m_passings.end(), key);
        if (at != m_passings.end() && *at == key)
            return;
        m_passings.insert(at, key);
    }
    // Places come in order: the rescore sets aside as it walks, the hand-off at the log's end.
    if (!m_entries.empty())
        before = std::max(before, m_entries.back().before);
    m_entries.push_back({crossing, before});
    m_newestTime = std::max(m_newestTime, crossing.m_time);
}

bool SetAsideCrossings::Has(const CrossingRecord &passing) const
{
    return !passing.m_bManual &&
           std::binary_search(m_passings.begin(), m_passings.end(), Passing{passing.m_time, passing.ReadTxId()});
}

void SetAsideCrossings::Inserted(std::size_t at, const CrossingRecord &inserted)
{
    const bool timed = !(inserted.IsMarker() && inserted.m_time == 0);
    for (auto entry = m_entries.rbegin(); entry != m_entries.rend() && entry->before >= at; ++entry)
        if (entry->before > at || (timed && entry->crossing.m_time > inserted.m_time))
            ++entry->before;
}

void SetAsideCrossings::Removed(std::size_t at)
{
    for (auto entry = m_entries.rbegin(); entry != m_entries.rend() && entry->before > at; ++entry)
        --entry->before;
}

std::vector<SetAsideCrossings::Entry> SetAsideCrossings::TakeAll(const CrossingArray &log)
{
    for (Entry &entry : m_entries)
        entry.before = PlaceInTimeOrder(log, entry.before, entry.crossing.m_time);
    const auto byPlace = [](const Entry &a, const Entry &b) { return a.before < b.before; };
    if (!std::is_sorted(m_entries.begin(), m_entries.end(), byPlace))
        std::stable_sort(m_entries.begin(), m_entries.end(), byPlace);
    std::vector<Entry> taken = std::move(m_entries);
    Clear();
    // The rescore sets most of them aside again as it walks.
    m_entries.reserve(taken.size());
    return taken;
}
