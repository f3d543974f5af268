#include "reports/racedatacopy.h"

#include "reports/sessiontexts.h"

#include <algorithm>
#include <unordered_map>

namespace {

std::string FlagText(const CRaceData &race)
{
    if (!race.m_bTiming)
        return "Stop";
    if (race.m_bFinish)
        return "Checkered";
    if (race.m_bCaution || race.m_bCautionScore)
        return "Yellow";
    if (race.m_bRedFlag)
        return "Red";
    if (race.m_bPreStart)
        return "Pre-Start";
    if (race.m_bWhiteShown)
        return "White";
    return "Green";
}

LeaderLap LeaderLapOf(const CRaceData &race)
{
    const long long raceLaps = race.m_raceLaps;
    if (race.m_racers.IsEmpty() || race.m_bPreStart)
        return {0, raceLaps};
    const long long laps = race.m_racers[0].m_laps;
    if (race.m_bCountFirstCross)
        return {laps, raceLaps >= laps ? raceLaps - laps : 0};
    if (laps == 0)
        return {0, raceLaps};
    return {laps - 1, laps <= raceLaps ? raceLaps - (laps - 1) : 0};
}

// The slot of each transponder shown, for the walk through the log: an open table, so that an
// entry of the log costs one probe or two.
class SlotTable
{
public:
    explicit SlotTable(std::size_t racers)
    {
        std::size_t capacity = 16;
        while (capacity < racers * 2)
            capacity *= 2;
        m_mask = capacity - 1;
        m_keys.resize(capacity);
        m_slots.assign(capacity, kNone);
    }

    static constexpr std::uint32_t kNone = ~std::uint32_t(0);

    std::uint32_t Find(std::int32_t tx) const
    {
        for (std::size_t at = Hash(tx);; at = (at + 1) & m_mask) {
            if (m_slots[at] == kNone || m_keys[at] == tx)
                return m_slots[at];
        }
    }
    // The transponder's slot, a new one when it has none yet.
    std::uint32_t Add(std::int32_t tx)
    {
        std::size_t at = Hash(tx);
        while (m_slots[at] != kNone && m_keys[at] != tx)
            at = (at + 1) & m_mask;
        if (m_slots[at] == kNone) {
            m_keys[at] = tx;
            m_slots[at] = m_count++;
        }
        return m_slots[at];
    }
    std::uint32_t Count() const { return m_count; }

private:
    std::size_t Hash(std::int32_t tx) const
    {
        return (static_cast<std::uint32_t>(tx) * 2654435761u >> 7) & m_mask;
    }

    std::size_t m_mask = 0;
    std::vector<std::int32_t> m_keys;
    std::vector<std::uint32_t> m_slots;
    std::uint32_t m_count = 0;
};

std::uint8_t ListedFlags(const CrossingRecord &entry)
{
    std::uint8_t flags = 0;
    if (entry.m_bCounted)
        flags |= CrossingTextCache::kCounted;
    if (entry.m_bCaution)
        flags |= CrossingTextCache::kCaution;
    if (entry.m_bCautionScore)
        flags |= CrossingTextCache::kCautionScore;
    if (entry.m_bManual)
        flags |= CrossingTextCache::kManual;
    if (entry.m_bMinTimeOk)
        flags |= CrossingTextCache::kMinTimeOk;
    if (entry.m_bMinPowerOk)
        flags |= CrossingTextCache::kMinPowerOk;
    return flags;
}

} // namespace

RaceDataCopy::RaceDataCopy(const CRaceData &race, bool live, bool crossingTimes, ListingRoom room)
    : withTimes(crossingTimes), countFirst(race.m_bCountFirstCross != 0), m_room(std::move(room))
{
    info = race.m_strClass;
    if (race.m_bSortByMisc && !race.m_bTiming)
        info += " - Sorted by Misc";
    qualify = race.m_bQualify != 0;
    flag = FlagText(race);
    if (!race.m_crossings.empty())
        lastEntry = race.m_crossings.back();
    leader = LeaderLapOf(race);
    raceLaps = race.m_raceLaps;
    startTime = RaceDateText(race, "%H:%M:%S").value_or("N\\A");
    shown.reserve(race.m_displayList.GetCount());
    for (const RacerRecord &racer : race.m_displayList)
        shown.push_back(racer);
    if (shown.empty()) {
        withTimes = false;
        return;
    }
    reference = live || race.m_racers.IsEmpty() ? shown.front() : race.m_racers[0];
    if (withTimes)
        ListCrossings(race, live);
    else
        FindLastCrossings(race, live);
}

// The last crossing of every racer shown: in the live file any entry, which the log's index
// names; in the feed his last counted one, found in one walk back through the log.
void RaceDataCopy::FindLastCrossings(const CRaceData &race, bool live)
{
    if (live) {
        for (const RacerRecord &racer : shown) {
            const std::optional<std::size_t> last = race.NewestEntryOf(racer.m_txId);
            lastCrossing.push_back(last ? std::optional<CrossingRecord>(race.m_crossings[*last]) : std::nullopt);
        }
        return;
    }
    std::unordered_map<std::int32_t, const CrossingRecord *> found;
    for (const RacerRecord &racer : shown)
        found.emplace(racer.m_txId, nullptr);
    std::size_t missing = found.size();
    for (auto entry = race.m_crossings.rbegin(); entry != race.m_crossings.rend() && missing > 0; ++entry) {
        if (!live && !entry->m_bCounted)
            continue;
        const auto racer = found.find(entry->m_txId);
        if (racer != found.end() && !racer->second) {
            racer->second = &*entry;
            --missing;
        }
    }
    for (const RacerRecord &racer : shown) {
        const CrossingRecord *last = found[racer.m_txId];
        lastCrossing.push_back(last ? std::optional<CrossingRecord>(*last) : std::nullopt);
    }
}

// One walk through the log finds the last crossing of every racer shown and copies, in log
// order, the crossings of each racer shown with a valid crossing that were not made under
// pre-start or the red flag and are not deleted.
void RaceDataCopy::ListCrossings(const CRaceData &race, bool live)
{
    SlotTable table(shown.size());
    for (const RacerRecord &racer : shown)
        m_slotOfShown.push_back(table.Add(racer.m_txId));
    m_slots = table.Count();
    std::vector<std::uint8_t> listedSlot(m_slots, 0);
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (shown[i].m_validCrossings >= 1)
            listedSlot[m_slotOfShown[i]] = 1;

    constexpr std::size_t kNoEntry = ~std::size_t(0);
    std::vector<std::size_t> lastOf(m_slots, kNoEntry);
    const CrossingArray &log = race.m_crossings;
    // Each racer's first crossings that the cache's entries of him hold as they are are
    // counted; from his first difference on, his crossings are written out.
    std::vector<const CrossingTextCache::Entry *> keptOf(m_slots, nullptr);
    std::vector<std::uint32_t> keptCountOf(m_slots, 0);
    if (m_room.kept) {
        for (std::size_t i = 0; i < shown.size(); ++i) {
            if (const CrossingTextCache::Racer *racer = m_room.kept->RacerOf(shown[i].m_txId)) {
                keptOf[m_slotOfShown[i]] = racer->entries.data();
                keptCountOf[m_slotOfShown[i]] = static_cast<std::uint32_t>(racer->entries.size());
            }
        }
    }
    std::vector<ListedCrossing> &rest = m_room.room;
    rest.clear();
    std::vector<std::uint32_t> &sameOfSlot = m_listing.sameOfSlot;
    sameOfSlot.assign(m_slots, 0);
    std::size_t index = 0;
    // The log's entries lie in small blocks apart, which the processor does not fetch ahead
    // of the walk by itself.
    constexpr std::size_t kFetchAhead = 32;
    auto ahead = log.begin() + static_cast<std::ptrdiff_t>(std::min(kFetchAhead, log.size()));
    for (const CrossingRecord &entry : log) {
        if (ahead != log.end()) {
            __builtin_prefetch(&*ahead);
            ++ahead;
        }
        const std::uint32_t slot = table.Find(entry.m_txId);
        if (slot != SlotTable::kNone) {
            if (live || entry.m_bCounted)
                lastOf[slot] = index;
            if (listedSlot[slot] && !entry.m_bPreStart && !entry.m_bRestart && !entry.m_bDeleted) {
                const ListedCrossing crossing{entry.m_time, entry.m_time - entry.m_prevTime, entry.m_lap, slot,
                                              ListedFlags(entry)};
                std::uint32_t &same = sameOfSlot[slot];
                if (same < keptCountOf[slot] && CrossingTextCache::Holds(keptOf[slot][same], crossing)) {
                    // His next entry is compared a lap of the field later: fetched meanwhile,
                    // both ends of what is compared, which may lie in two cache lines.
                    const CrossingTextCache::Entry *next = keptOf[slot] + ++same;
                    __builtin_prefetch(&next->time);
                    __builtin_prefetch(&next->flags);
                } else {
                    // His later crossings are written out too, even where they would match.
                    keptCountOf[slot] = 0;
                    rest.push_back(crossing);
                }
            }
        }
        ++index;
    }
    for (std::uint32_t slot : m_slotOfShown) {
        const std::size_t last = lastOf[slot];
        lastCrossing.push_back(last == kNoEntry ? std::nullopt : std::optional<CrossingRecord>(log[last]));
    }
}

void RaceDataCopy::GiveListedCrossings(CrossingTextCache &texts)
{
    // The cache's racer of each slot whose crossings are listed.
    std::vector<CrossingTextCache::Racer *> racerOf(m_slots, nullptr);
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (shown[i].m_validCrossings >= 1 && !racerOf[m_slotOfShown[i]])
            racerOf[m_slotOfShown[i]] = &texts.RacerFor(shown[i].m_txId);
    m_listing.rest.swap(m_room.room);
    texts.Give(std::move(m_listing), racerOf);
    m_listing = {};
}
