#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

// The flag-state bytes a crossing is scored under.
struct FlagBytes
{
    std::uint8_t preStart = 0, caution = 0, cautionScore = 0, redFlag = 0, finish = 0;

    bool operator==(const FlagBytes &) const = default;
};

// The flag keys of a timed session, as far as they change how its crossings are scored or
// what scoring marks on its racers. The letters are the ones the files keep.
enum class FlagKey : char {
    PreStart = 'P',     // back to the pre-start after a flag shown during it
    Green = 'G',        // START while timing: every racer reached the yellow, none finished
    Caution = 'C',      // every racer reached the yellow
    CautionScore = 'S', // who reached the yellow follows the crossings since the leader's lap
    RedFlag = 'R',
    Finish = 'F',       // no racer has counted a lap since the leader's
    Continue = 'O',     // timing on again, green
};

// The flag keys of a session, each at its own moment on the decoder's clock: the newest time of
// the decoder's crossings the session had when the key came. A crossing of that time or earlier
// was made before the key, a later one after it, whatever the order in which they arrive; so a
// crossing that comes late (sent again, read back from the decoder's store, delayed on a line)
// is scored under the flags of its own time, and a rescore of the log gives each key's effect
// on the racers where it came among the crossings. The flags in force now are the session's
// bytes; each key keeps those in force before it. Kept in the results and recovery files.
//
// The caller holds the race-data mutex.
class FlagTimeline
{
public:
    // The moment of a key that came before the session had any decoder crossing.
    static constexpr std::int64_t kBeforeAnyCrossing = std::numeric_limits<std::int64_t>::min();

    struct Entry
    {
        std::int64_t moment = kBeforeAnyCrossing;
        FlagKey key = FlagKey::Green;
        FlagBytes before; // the flags in force until the key
        bool operator==(const Entry &) const = default;
    };

    const std::vector<Entry> &Entries() const { return m_entries; }
    std::size_t Count() const { return m_entries.size(); }
    bool Empty() const { return m_entries.empty(); }
    void Clear() { m_entries.clear(); }
    // A key at its moment; moments never go back, so a key never stands before an earlier one.
    void Add(const Entry &entry);
    // The flags in force at a crossing made at the time: those before the first key of that
    // moment or later, or `now` when every key came before it.
    FlagBytes FlagsAt(std::int64_t time, const FlagBytes &now) const;
    // Whether a key came at the time or later: the crossing of that time was scored before it.
    bool KeyAtOrAfter(std::int64_t time) const { return !m_entries.empty() && m_entries.back().moment >= time; }
    // The keys from the index on came after every crossing up to the time (a read-back brings
    // back crossings made before them): none stands before it any more.
    void MoveAfter(std::size_t from, std::int64_t time);
    // Another file's keys taken in by their moments; a key that is there already is not taken
    // twice.
    void Merge(const std::vector<Entry> &entries);

    // A key as the files keep it, one line without a comma ("Key <moment> <key> <flags before>",
    // the moment "-" before any crossing), which a reader that does not know it passes over.
    static std::string Describe(const Entry &entry);
    // The entry a file's line describes; false when it is no such line.
    static bool Parse(std::string_view line, Entry &entry);

private:
    std::vector<Entry> m_entries;
};

// The flags as letters: P pre-start, C caution, S caution-score, R red flag, F finish; "-" for
// none.
std::string FlagLettersOf(const FlagBytes &flags);
FlagBytes FlagBytesOfLetters(std::string_view letters);
