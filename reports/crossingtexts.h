#pragma once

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

    bool operator==(const CrossingTextOptions &) const = default;

    // The options as they stand, with the precision given.
    static CrossingTextOptions Current(unsigned precision, float trackLength, double timeCorrection);
};

// The crossings a race-data document lists, racer by racer, with the texts of each that cost a
// formatting: its time of day, the time of the lap it ends and the speed of that lap. A
// document rebuilt every second lists the same crossings again and again; their texts are kept
// and made again only for a crossing whose time or lap changed, or when the options change.
//
// Each racer's crossings stand in log order, each with the time and lap ticks its texts were
// made from, and with its lap number and flags as the document needs them, so that the document
// is written racer after racer from memory that lies together. The crossings are given (Key)
// while the race data is held, in log order; the texts are made afterwards (MakeTexts), so the
// hold stays short.
class CrossingTextCache
{
public:
    static constexpr std::size_t kTextRoom = 14;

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
    };

    // One racer's listed crossings.
    struct Racer
    {
        std::vector<Entry> entries;
        std::size_t next = 0; // while the crossings are given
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

    // The racer whose crossings are given from now on; the racers not asked for before
    // EndCrossings are dropped.
    Racer &RacerFor(std::int32_t txId);
    // The next listed crossing of the racer; its texts are made again when its time or lap
    // changed.
    void Key(Racer &racer, std::int64_t time, std::int64_t lapTicks, std::uint32_t lap, std::uint8_t flags)
    {
        if (racer.next == racer.entries.size())
            racer.entries.emplace_back();
        Entry &entry = racer.entries[racer.next++];
        const std::uint8_t made = entry.flags & kMade;
        if (made && entry.time == time && entry.lapTicks == lapTicks) {
            entry.lap = lap;
            entry.flags = flags | kMade;
            return;
        }
        entry.time = time;
        entry.lapTicks = lapTicks;
        entry.lap = lap;
        entry.flags = flags;
        m_stale = true;
    }
    void EndCrossings();
    // Makes the texts of every crossing whose key changed.
    void MakeTexts();

    // The racer's listed crossings; none for a racer not given.
    const std::vector<Entry> &CrossingsOf(std::int32_t txId) const;

    // The texts of an entry whose texts are made: in the entry, or, when one is too long for
    // its room, made afresh into the spill.
    std::string_view CrossTime(const Entry &entry, std::string &spill) const;
    std::string_view LapTime(const Entry &entry, std::string &spill) const;
    std::string_view Speed(const Entry &entry, std::string &spill) const;

private:
    static constexpr std::uint8_t kTooLong = 0xFF;

    std::string MakeCrossTime(std::int64_t time, TimeZoneBiases &biases) const;
    std::string MakeLapTime(std::int64_t lapTicks) const;
    std::string MakeSpeed(std::int64_t lapTicks) const;

    std::mutex m_mutex;
    CrossingTextOptions m_options;
    std::unordered_map<std::int32_t, Racer> m_racers;
    bool m_stale = false;
    std::uint64_t m_lastUse = 0;
};
