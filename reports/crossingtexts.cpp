/*
 * Keeps the formatted texts of a document's crossings from one rebuild to the next, so that
 * unchanged crossings are not formatted again. A caller borrows a cache through For, whose Use
 * holds the cache's lock, gathers racers with RacerFor and hands the finished listing to Give.
 * Give only updates keys and drops what is no longer listed; the formatting waits for MakeTexts,
 * which works from the kept keys and options without the race data. Texts are read after that,
 * while the Use is still held.
 */
#include "reports/crossingtexts.h"

#include "engine/texthelpers.h"
#include "platform/clock.h"
#include "reports/sessiontexts.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// Gives the length stored, without a terminating null, or the tooLong mark with the room
// untouched. A text of 14 characters just fills a room of 14; one of 15 is refused. Rooms must
// stay below 255 characters, or a real length could be mistaken for the mark.
template<std::size_t Room>
std::uint8_t Store(char (&room)[Room], const std::string &text, std::uint8_t tooLong)
{
    if (text.size() > Room)
        return tooLong;
    std::memcpy(room, text.data(), text.size());
    return static_cast<std::uint8_t>(text.size());
}

} // namespace

CrossingTextOptions CrossingTextOptions::Current(unsigned precision, std::uint32_t ticksPerSecond, float trackLength,
                                                 double timeCorrection, bool live)
{
    CrossingTextOptions options;
    options.live = live;
    options.precision = precision;
    options.ticksPerSecond = ticksPerSecond;
    options.trackLength = trackLength;
    options.timeCorrection = timeCorrection;
    // A change of the zone's bias between two documents makes their options unequal, so For
    // empties the cache and the times of day are made anew.
    options.zoneBiasNow = TimeZoneBiasMinutes(std::time(nullptr));
    if (const char *zone = std::getenv("TZ"))
        options.zoneName = zone;
    return options;
}

CrossingTextCache::Use CrossingTextCache::For(const CrossingTextOptions &options)
{
    // Process-wide: the two caches the documents of the process share (the live race-data
    // file's and the FTP feed's, built at once), each lent to one document at a time.
    static std::mutex poolMutex;
    static CrossingTextCache pool[2];
    static std::uint64_t uses = 0;
    CrossingTextCache *chosen = nullptr;
    {
        // The pool's lock is let go before the Use waits for the cache's own. Further down the
        // order is cache first, pool second, so holding the pool while waiting here could
        // deadlock.
        std::lock_guard lock(poolMutex);
        for (CrossingTextCache &cache : pool)
            if (cache.m_lastUse != 0 && cache.m_options == options)
                chosen = &cache;
        // Without a match the cache used longest ago is taken. An unused one has 0 and so goes
        // first; with last uses 5 and 7 the first cache is chosen and becomes 8.
        if (!chosen)
            chosen = pool[0].m_lastUse <= pool[1].m_lastUse ? &pool[0] : &pool[1];
        chosen->m_lastUse = ++uses;
    }
    Use use(*chosen);
    std::lock_guard lock(poolMutex);
    if (!(chosen->m_options == options)) {
        // Another document took it meanwhile, or it held other options: it starts afresh.
        chosen->m_options = options;
        chosen->m_racers.clear();
    }
    return use;
}

CrossingTextCache::Racer &CrossingTextCache::RacerFor(std::int32_t txId)
{
    // Later insertions leave the racer where it is, as std::unordered_map guarantees, so pointers
    // to racers can be collected for Give. They end when EndCrossings erases a racer that was not
    // given.
    return m_racers[txId];
}

ListingRoom CrossingTextCache::TakeRoom(std::size_t crossings) const
{
    ListingRoom room;
    room.room.reserve(crossings);
    room.kept = this;
    return room;
}

void CrossingTextCache::Give(CrossingListing &&listing, const std::vector<Racer *> &racerOfSlot)
{
    for (auto &[txId, racer] : m_racers)
        racer.next = 0;
    for (std::size_t slot = 0; slot < racerOfSlot.size(); ++slot) {
        if (Racer *racer = racerOfSlot[slot]) {
            racer->given = true;
            // Key goes on after the crossings that are unchanged. With 10 entries, 8 the same and
            // 3 in the rest, entries 8 and 9 are compared again, one is appended and next ends at
            // 11.
            racer->next = listing.sameOfSlot[slot];
        }
    }
    // A slot may have no racer only if no crossing in the rest names it.
    for (const ListedCrossing &crossing : listing.rest)
        Key(*racerOfSlot[crossing.slot], crossing);
    EndCrossings();
}

void CrossingTextCache::EndCrossings()
{
    for (auto racer = m_racers.begin(); racer != m_racers.end();) {
        if (!racer->second.given) {
            racer = m_racers.erase(racer);
            continue;
        }
        Racer &kept = racer->second;
        // Entries past next are left from a longer listing. Cut from 10 to 8, the racer gets a
        // changedFrom of at most 8, so MeasureElements adds up his bytes again even with nothing
        // to measure.
        if (kept.next < kept.entries.size()) {
            kept.entries.resize(kept.next);
            kept.changedFrom = std::min(kept.changedFrom, kept.next);
        }
        // A racer who lost most of his crossings (a new session) gives their room back.
        if (kept.entries.size() < kept.entries.capacity() / 4)
            kept.entries.shrink_to_fit();
        racer->second.given = false;
        ++racer;
    }
}

void CrossingTextCache::MakeTexts()
{
    // Key sets the mark only for a changed time or lap ticks, so a listing with no such change
    // skips the walk over all entries.
    if (!m_stale)
        return;
    m_stale = false;
    TimeZoneBiases biases;
    for (auto &[txId, racer] : m_racers) {
        for (Entry &entry : racer.entries) {
            if (entry.flags & kMade)
                continue;
            entry.crossTimeLength = Store(entry.crossTime, MakeCrossTime(entry.time, biases), kTooLong);
            entry.lapTimeLength = Store(entry.lapTime, MakeLapTime(entry.lapTicks), kTooLong);
            entry.speedLength = Store(entry.speed, MakeSpeed(entry.lapTicks), kTooLong);
            entry.flags |= kMade;
        }
    }
}

const CrossingTextCache::Racer *CrossingTextCache::RacerOf(std::int32_t txId) const
{
    // A lookup with find adds no empty racer for an unknown transponder, as the brackets in
    // RacerFor would.
    const auto found = m_racers.find(txId);
    return found == m_racers.end() ? nullptr : &found->second;
}

std::string CrossingTextCache::MakeCrossTime(std::int64_t time, TimeZoneBiases &biases) const
{
    // The cast comes before the division to keep the fraction: 90500 ticks at 1000 a second are
    // 90.5 seconds.
    return FormatDecoderClock(static_cast<double>(time) / m_options.ticksPerSecond, 3, true,
                              m_options.timeCorrection, "%H:%M:%S", biases);
}

std::string CrossingTextCache::MakeLapTime(std::int64_t lapTicks) const
{
    return FormatElapsed(static_cast<double>(lapTicks) / m_options.ticksPerSecond, m_options.precision);
}

std::string CrossingTextCache::MakeSpeed(std::int64_t lapTicks) const
{
    return SpeedText(m_options.trackLength, static_cast<double>(lapTicks) / m_options.ticksPerSecond);
}

std::string_view CrossingTextCache::SpillCrossTime(const Entry &entry, std::string &spill) const
{
    TimeZoneBiases biases;
    spill = MakeCrossTime(entry.time, biases);
    // The view points into the caller's spill and holds only until that string is changed or
    // destroyed.
    return spill;
}
