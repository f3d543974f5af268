#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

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

// The texts of the crossings a race-data document lists that cost a formatting each: the time
// of day of the crossing, the time of the lap it ends and the speed of that lap. A document
// rebuilt every second lists the same crossings again and again; their texts are kept and made
// again only for a crossing whose time or lap changed, or when the options change.
//
// The entries stand in the order of the document's crossings (the listed crossings in log
// order), each with the time and lap ticks it was made from. Keys are set while the race data
// is held (Key), the texts made afterwards (MakeTexts), so the hold stays short.
class CrossingTextCache
{
public:
    static constexpr std::size_t kTextRoom = 15;

    struct Entry
    {
        std::int64_t time = 0;
        std::int64_t lapTicks = 0;
        char crossTime[12] = {};
        std::uint8_t crossTimeLength = 0;
        std::uint8_t lapTimeLength = 0;
        std::uint8_t speedLength = 0;
        bool made = false;
        char lapTime[kTextRoom] = {};
        char speed[kTextRoom] = {};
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

    // The keys of the listed crossings, one after the other from the first: its texts are
    // made again for one whose key changed. EndKeys drops the entries past the last.
    void BeginKeys() { m_next = 0; }
    void Key(std::int64_t time, std::int64_t lapTicks)
    {
        if (m_next == m_entries.size())
            m_entries.emplace_back();
        Entry &entry = m_entries[m_next++];
        if (entry.made && entry.time == time && entry.lapTicks == lapTicks)
            return;
        entry.time = time;
        entry.lapTicks = lapTicks;
        entry.made = false;
        m_stale = true;
    }
    void EndKeys();
    // Makes the texts of every entry whose key changed.
    void MakeTexts();

    const Entry &operator[](std::size_t index) const { return m_entries[index]; }
    std::size_t Size() const { return m_entries.size(); }

    // The texts of an entry whose texts are made: in the entry, or, when one is too long for
    // its room, made afresh into the spill.
    std::string_view CrossTime(const Entry &entry, std::string &spill) const;
    std::string_view LapTime(const Entry &entry, std::string &spill) const;
    std::string_view Speed(const Entry &entry, std::string &spill) const;

private:
    static constexpr std::uint8_t kTooLong = 0xFF;

    std::string MakeCrossTime(std::int64_t time, class TimeZoneBiases &biases) const;
    std::string MakeLapTime(std::int64_t lapTicks) const;
    std::string MakeSpeed(std::int64_t lapTicks) const;

    std::mutex m_mutex;
    CrossingTextOptions m_options;
    std::vector<Entry> m_entries;
    std::size_t m_next = 0;
    bool m_stale = false;
    std::uint64_t m_lastUse = 0;
};
