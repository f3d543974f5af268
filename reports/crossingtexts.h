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

    // The options as they stand, with the precision given, for the live file or the feed.
    static CrossingTextOptions Current(unsigned precision, float trackLength, double timeCorrection, bool live);
};

// A crossing a document lists, as the copy of the race data keeps it until the text cache has
// it: 32 bytes.
struct ListedCrossing
{
    std::int64_t time;
    std::int64_t lapTicks;
    std::uint32_t lap;
    std::int32_t txId;
    std::uint32_t slot; // of its racer in the copy
    std::uint8_t flags; // CrossingTextCache::Flag

    // The same crossing with the same texts and element, wherever its racer stands.
    bool SameAs(const ListedCrossing &other) const
    {
        return time == other.time && lapTicks == other.lapTicks && lap == other.lap && txId == other.txId &&
               flags == other.flags;
    }
};

// Where the copy of the race data lists its crossings: the room, made before the race data is
// held, and the listing of the last document, which the new one is compared with as it is
// copied, so that only the crossings from its first difference on are written out.
struct ListingRoom
{
    std::vector<ListedCrossing> room;
    const std::vector<ListedCrossing> *last = nullptr;
};

// A document's listing: the first crossings, as many as the last listing's that are the same,
// with the count of them each slot has, and the rest.
struct CrossingListing
{
    std::size_t same = 0;
    std::vector<std::uint32_t> sameOfSlot;
    std::vector<ListedCrossing> rest;
};

// The crossings a race-data document lists, racer by racer, with the texts of each that cost a
// formatting: its time of day, the time of the lap it ends and the speed of that lap, and the
// finished element of each. A document rebuilt every second lists the same crossings again and
// again; their texts are kept and made again only for a crossing whose time or lap changed, or
// when the options change, and an element only when its crossing's lap or flags changed too.
//
// Each racer's crossings stand in log order, each with the time and lap ticks its texts were
// made from, and with its lap number and flags as the document needs them; his elements lie
// together in one text, so that the document's section is written with a copy a racer. The
// crossings are copied while the race data is held, in log order, and given afterwards (Give):
// a listing the same as the last one but for the crossings added since costs a comparison a
// crossing. The texts (MakeTexts) and elements (MakeElements) are made after.
class CrossingTextCache
{
public:
    static constexpr std::size_t kTextRoom = 14;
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

    struct Entry
    {
        std::int64_t time = 0;
        std::int64_t lapTicks = 0;
        std::uint32_t lap = 0;
        std::uint8_t flags = 0;
        std::uint8_t crossTimeLength = 0;
        std::uint8_t lapTimeLength = 0;
        std::uint8_t speedLength = 0;
        char crossTime[12] = {};
        char lapTime[kTextRoom] = {};
        char speed[kTextRoom] = {};
        std::uint32_t elementEnd = 0; // in the racer's elements
    };

    // One racer's listed crossings.
    struct Racer
    {
        std::vector<Entry> entries;
        std::string elements; // the finished element of each entry, one after the other
        std::size_t next = 0; // while the crossings are given
        std::size_t changedFrom = kNoChange; // the first entry whose element is to be made again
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
    // Room for a listing of the crossings given, made now so that filling it takes no new
    // memory, and the last listing.
    ListingRoom TakeRoom(std::size_t crossings);
    // The crossings listed, in log order, each keyed to the racer of its slot; the racers not
    // in the listing are dropped. The listing is kept, to be compared with the next one.
    void Give(CrossingListing &&listing, const std::vector<Racer *> &racerOfSlot);
    // Makes the texts of every crossing whose key changed.
    void MakeTexts();
    // Makes again, with make(txId, entry, elements) appending one, the elements of every
    // crossing whose key changed or that follows one that did, and all of them when the shape
    // (what else the elements depend on) is not the last one's.
    template<class MakeElement>
    void MakeElements(std::uint8_t shape, MakeElement make)
    {
        const bool reshaped = shape != m_shape;
        m_shape = shape;
        for (auto &[txId, racer] : m_racers) {
            if (reshaped)
                racer.changedFrom = 0;
            // A change at his end alone (his last crossings went) still cuts their elements off.
            if (racer.changedFrom == kNoChange)
                continue;
            const std::size_t from = racer.changedFrom;
            racer.elements.resize(from == 0 ? 0 : racer.entries[from - 1].elementEnd);
            for (std::size_t i = from; i < racer.entries.size(); ++i) {
                MakeRoomForElement(racer.elements);
                make(txId, racer.entries[i], racer.elements);
                racer.entries[i].elementEnd = static_cast<std::uint32_t>(racer.elements.size());
            }
            racer.changedFrom = kNoChange;
        }
    }

    // The racer's finished elements; none for a racer not given.
    std::string_view ElementsOf(std::int32_t txId) const;

    // The texts of an entry whose texts are made: in the entry, or, when one is too long for
    // its room, made afresh into the spill.
    std::string_view CrossTime(const Entry &entry, std::string &spill) const;
    std::string_view LapTime(const Entry &entry, std::string &spill) const;
    std::string_view Speed(const Entry &entry, std::string &spill) const;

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

    // What a racer's entries, his elements and the listing grow to when full: an eighth more
    // rather than twice as much, since they hold every crossing of a long race for its whole
    // length, and a copy of them now and then costs little beside a document's rewrite.
    static std::size_t Grown(std::size_t size) { return size + size / 8 + 16; }
    static constexpr std::size_t kElementRoom = 256; // more than one element takes
    static void MakeRoomForElement(std::string &elements);

    std::string MakeCrossTime(std::int64_t time, TimeZoneBiases &biases) const;
    std::string MakeLapTime(std::int64_t lapTicks) const;
    std::string MakeSpeed(std::int64_t lapTicks) const;

    std::mutex m_mutex;
    CrossingTextOptions m_options;
    std::unordered_map<std::int32_t, Racer> m_racers;
    std::vector<ListedCrossing> m_listing; // as last given
    std::vector<ListedCrossing> m_spare;
    std::uint8_t m_shape = 0xFF;
    bool m_stale = false;
    std::uint64_t m_lastUse = 0;
};
