#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TimeZoneBiases;

// What shapes the costly texts of a listed crossing besides the crossing itself.
struct CrossingTextOptions
{
    unsigned precision = 3;          // of the lap time
    std::uint32_t ticksPerSecond = 0;
    float trackLength = 0.0f;
    double timeCorrection = 0.0;     // days, taken from the time of day
    int zoneBiasNow = 0;             // the time zone, as far as a change of it can be seen
    std::string zoneName;
    bool live = false;               // the live file's elements, or the feed's

    bool operator==(const CrossingTextOptions &) const = default;

    // The options of a document, with the time zone as it stands, for the live file or the feed.
    static CrossingTextOptions Current(unsigned precision, std::uint32_t ticksPerSecond, float trackLength,
                                       double timeCorrection, bool live);
};

// A crossing a document lists, as the copy of the race data keeps it until the text cache has
// it: 32 bytes.
struct ListedCrossing
{
    std::int64_t time;
    std::int64_t lapTicks;
    std::uint32_t lap;
    std::uint32_t slot; // of its racer in the copy
    std::uint8_t flags; // CrossingTextCache::Flag
};

class CrossingTextCache;

// Where the copy of the race data lists its crossings: the room, made before the race data is
// held, and the cache, whose entries each racer's crossings are compared with as they are
// copied, so that only his crossings from his first difference on are written out.
struct ListingRoom
{
    std::vector<ListedCrossing> room;
    const CrossingTextCache *kept = nullptr;
};

// A document's listing: of each slot the count of first crossings that the cache holds as
// they are, and the rest, in log order.
struct CrossingListing
{
    std::vector<std::uint32_t> sameOfSlot;
    std::vector<ListedCrossing> rest;
};

// The crossings a race-data document lists, racer by racer, with the texts of each that cost a
// formatting: its time of day, the time of the lap it ends and the speed of that lap. A
// document rebuilt every second lists the same crossings again and again; their texts are kept
// and made again only for a crossing whose time or lap changed, or when the options change.
// The elements themselves are not kept (they would take more memory than the file holds): the
// document puts each together from its entry's texts as it writes it, and only the length of
// each element is kept, made again when its crossing's lap or flags changed too.
//
// Each racer's crossings stand in log order, each with the time and lap ticks its texts were
// made from, and with its lap number and flags as the document needs them. The crossings are
// copied while the race data is held, in log order, and given afterwards (Give): a listing the
// same as the last one but for the crossings added since costs a comparison a crossing. The
// texts (MakeTexts) and the lengths of the elements (MeasureElements) are made after.
class CrossingTextCache
{
public:
    static constexpr std::size_t kTextRoom = 14;
    static constexpr std::size_t kSpeedRoom = 12;
    static constexpr std::size_t kNoChange = ~std::size_t(0);

    // The flags of a listed crossing that the document reads.
    enum Flag : std::uint8_t {
        kCounted = 1,
        kCaution = 2,
        kCautionScore = 4,
        kManual = 8,
        kMinTimeOk = 16,
        kMinPowerOk = 32,
        kMade = 128, // the texts are those of the key
    };

    // 64 bytes a crossing.
    struct Entry
    {
        std::int64_t time = 0;
        std::int64_t lapTicks = 0;
        std::uint32_t lap = 0;
        std::uint16_t elementLength = 0; // of its finished element: a few hundred bytes at most
        std::uint8_t flags = 0;
        std::uint8_t crossTimeLength = 0;
        std::uint8_t lapTimeLength = 0;
        std::uint8_t speedLength = 0;
        char crossTime[12] = {};
        char lapTime[kTextRoom] = {};
        char speed[kSpeedRoom] = {};
    };

    // One racer's listed crossings.
    struct Racer
    {
        std::vector<Entry> entries;
        std::size_t elementBytes = 0; // of all his elements
        std::size_t next = 0; // while the crossings are given
        std::size_t changedFrom = kNoChange; // the first entry whose element is to be measured again
        bool given = false;
    };

    // The cache of the options, locked for the caller; at most two option sets are kept (the
    // live file's and the feed's), so that the two documents can be built at once.
    class Use
    {
    public:
        CrossingTextCache &operator*() const { return *m_cache; }
        CrossingTextCache *operator->() const { return m_cache; }

    private:
        friend class CrossingTextCache;
        Use(CrossingTextCache &cache) : m_cache(&cache), m_lock(cache.m_mutex) {}
        CrossingTextCache *m_cache;
        std::unique_lock<std::mutex> m_lock;
    };
    static Use For(const CrossingTextOptions &options);

    // The transponder's racer, a new one when the cache has none; a racer no slot of Give
    // names is dropped.
    Racer &RacerFor(std::int32_t txId);
    // Room for a listing of the crossings given, taken now so that filling it allocates
    // nothing, and this cache. Only what is filled is touched: a listing of the crossings added
    // since the last one costs the memory of those alone.
    ListingRoom TakeRoom(std::size_t crossings) const;
    // Whether the entry holds the crossing as it is, its texts made.
    static bool Holds(const Entry &entry, const ListedCrossing &crossing)
    {
        return entry.time == crossing.time && entry.lapTicks == crossing.lapTicks && entry.lap == crossing.lap &&
               entry.flags == (crossing.flags | kMade);
    }
    // The crossings listed, in log order, each keyed to the racer of its slot after the first
    // crossings the racer holds as they are; the racers not in the listing are dropped.
    void Give(CrossingListing &&listing, const std::vector<Racer *> &racerOfSlot);
    // Makes the texts of every crossing whose key changed.
    void MakeTexts();
    // Measures again, with measure(txId, entry) giving the length of its element, the element of
    // every crossing whose key changed or that follows one that did, and all of them when the
    // shape (what else the elements depend on) is not the last one's.
    template<class MeasureElement>
    void MeasureElements(std::uint8_t shape, MeasureElement measure)
    {
        const bool reshaped = shape != m_shape;
        m_shape = shape;
        for (auto &[txId, racer] : m_racers) {
            if (reshaped)
                racer.changedFrom = 0;
            // A change at his end alone (his last crossings went) still takes their bytes off.
            if (racer.changedFrom == kNoChange)
                continue;
            for (std::size_t i = racer.changedFrom; i < racer.entries.size(); ++i)
                racer.entries[i].elementLength = static_cast<std::uint16_t>(measure(txId, racer.entries[i]));
            racer.elementBytes = 0;
            for (const Entry &entry : racer.entries)
                racer.elementBytes += entry.elementLength;
            racer.changedFrom = kNoChange;
        }
    }

    // The racer of the transponder, with his entries measured; none for a racer not given.
    const Racer *RacerOf(std::int32_t txId) const;

    // The texts of an entry whose texts are made: in the entry, or, when one is too long for
    // its room, made afresh into the spill.
    std::string_view CrossTime(const Entry &entry, std::string &spill) const
    {
        if (entry.crossTimeLength != kTooLong)
            return std::string_view(entry.crossTime, entry.crossTimeLength);
        return SpillCrossTime(entry, spill);
    }
    std::string_view LapTime(const Entry &entry, std::string &spill) const
    {
        if (entry.lapTimeLength != kTooLong)
            return std::string_view(entry.lapTime, entry.lapTimeLength);
        return spill = MakeLapTime(entry.lapTicks);
    }
    std::string_view Speed(const Entry &entry, std::string &spill) const
    {
        if (entry.speedLength != kTooLong)
            return std::string_view(entry.speed, entry.speedLength);
        return spill = MakeSpeed(entry.lapTicks);
    }

private:
    static constexpr std::uint8_t kTooLong = 0xFF;

    // The next listed crossing of the racer; its texts are made again when its time or lap
    // ticks changed, its element when anything of it did.
    void Key(Racer &racer, const ListedCrossing &crossing)
    {
        const std::size_t at = racer.next++;
        if (at == racer.entries.size()) {
            if (at == racer.entries.capacity())
                racer.entries.reserve(Grown(at));
            racer.entries.emplace_back();
        }
        Entry &entry = racer.entries[at];
        const std::uint8_t flags = crossing.flags;
        if ((entry.flags & kMade) && entry.time == crossing.time && entry.lapTicks == crossing.lapTicks) {
            if (entry.lap != crossing.lap || entry.flags != (flags | kMade)) {
                entry.lap = crossing.lap;
                entry.flags = flags | kMade;
                racer.changedFrom = std::min(racer.changedFrom, at);
            }
            return;
        }
        entry.time = crossing.time;
        entry.lapTicks = crossing.lapTicks;
        entry.lap = crossing.lap;
        entry.flags = flags;
        racer.changedFrom = std::min(racer.changedFrom, at);
        m_stale = true;
    }
    void EndCrossings();

    // What a racer's entries grow to when full: an eighth more rather than twice as much, since
    // they hold every crossing of a long race for its whole length, and a copy of them now and
    // then costs little beside a document's rewrite.
    static std::size_t Grown(std::size_t size) { return size + size / 8 + 16; }

    std::string MakeCrossTime(std::int64_t time, TimeZoneBiases &biases) const;
    std::string_view SpillCrossTime(const Entry &entry, std::string &spill) const;
    std::string MakeLapTime(std::int64_t lapTicks) const;
    std::string MakeSpeed(std::int64_t lapTicks) const;

    std::mutex m_mutex;
    CrossingTextOptions m_options;
    std::unordered_map<std::int32_t, Racer> m_racers;
    std::uint8_t m_shape = 0xFF;
    bool m_stale = false;
    std::uint64_t m_lastUse = 0;
};
