// The text that the results and recovery files share.

#include "engine/resultsfiletext.h"

#include "engine/resultsfileparts.h"
#include "engine/savedcrossings.h"
#include "engine/texthelpers.h"
#include "engine/transponderslots.h"

#include "platform/cformat.h"
#include "platform/largecopy.h"
#include "platform/texttable.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view kRacerHeader = "Place,Car No.,Tx ID,Last Name,First Name,Adj,Misc";
constexpr std::string_view kCrossingHeader =
    "Tx ID,Time,Hits,Power,Caution(1=True),MinTime(1=Greater than Min),"
    "MinPower(1=Greater than Min),Restart(1=True),Manual(1=True),PreStart(1=TRUE),"
    "CautionScore(1=TRUE),Delete(1=TRUE),Batt(1=TRUE),ForceCount(1=TRUE),Loop,Lap,Misc";

enum class Variant { Results, Recovery };

// A value of the store or of a copy of it.
template<typename T>
T Value(const std::atomic<T> &value)
{
    return value.load();
}
template<typename T>
T Value(const T &value)
{
    return value;
}

// One comma-separated line appended to the text, numbers in plain decimal (no locale).
class Row
{
public:
    explicit Row(std::string &text) : m_text(text) {}
    ~Row() { m_text.append("\r\n"); }
    Row(const Row &) = delete;
    Row &operator=(const Row &) = delete;

    Row &Number(long long value)
    {
        Separate();
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        m_text.append(digits, end);
        return *this;
    }
    Row &Text(std::string_view value)
    {
        Separate();
        m_text.append(value);
        return *this;
    }
    // A text of the session (class, names, misc): one field whatever it holds.
    Row &TextField(std::string_view value) { return Text(UnquotedFieldText(value)); }
    // An empty text field is written as "---".
    Row &Field(std::string_view value) { return value.empty() ? Text("---") : TextField(value); }

private:
    void Separate()
    {
        if (!m_first)
            m_text.push_back(',');
        m_first = false;
    }

    std::string &m_text;
    bool m_first = true;
};

void Line(std::string &text, std::string_view line)
{
    text.append(line);
    text.append("\r\n");
}

// The flag bytes as the letters of the flags a crossing taken under them carries (P, C, S, R),
// "-" for none (green).
template<typename Race>
std::string FlagLetters(const Race &race)
{
    CrossingRecord state;
    state.m_bPreStart = Value(race.m_bPreStart);
    state.m_bCaution = Value(race.m_bCaution);
    state.m_bCautionScore = Value(race.m_bCautionScore);
    state.m_bRestart = Value(race.m_bRedFlag);
    state.m_bMinTimeOk = state.m_bMinPowerOk = 1;
    return DescribeCrossingFlags(state);
}

template<typename Race>
void HeaderLines(std::string &text, const Race &race, Variant variant, int decoderType,
                 std::uint32_t sequence, std::uint32_t firstSequence)
{
    if (variant == Variant::Results)
        Line(text, decoderType == 0 ? "DECODER_TYPE,HXA" : "DECODER_TYPE,ZARN");
    else if (decoderType != 0)
        Line(text, "DECODER_TYPE,ZARN");
    // The session's marks and its race parameters follow the counter on its line, where a
    // reader that knows only the counter stops.
    if (variant == Variant::Recovery)
        Row(text)
            .Text("SEQ_NUM").Number(sequence)
            .Text("FIRST").Number(firstSequence)
            .Text("FLAGS").Text(FlagLetters(race))
            .Text("LAPS").Number(Value(race.m_raceLaps))
            .Text("LENGTH").Text(FormatC("%.3f", static_cast<double>(Value(race.m_trackLength))))
            .Text("DURATION").Text(FormatC("%.3f", static_cast<double>(Value(race.m_raceDuration))))
            .Text("BREAKOUT").Text(FormatC("%.3f", static_cast<double>(Value(race.m_breakoutSec))));

    if (race.m_strClass.empty())
        Line(text, "Class,XXXX");
    else if (variant == Variant::Recovery)
        Row(text).Text("Class").TextField(race.m_strClass);
    else
        Row(text).Text("Class").TextField(race.m_strClass).Text(Value(race.m_bQualify) ? "QUALIFY" : "RACE");

    if (race.m_raceDate.m_valid) {
        struct tm local {};
        localtime_r(&race.m_raceDate.m_time, &local);
        Line(text, "Date," + FormatTimeC("%m/%d/%y", local));
        Line(text, "Time," + FormatTimeC("%I:%M%p", local));
    } else {
        // No date is an empty field, as the layout writes every empty text: a date that is none
        // ("0\0\0", midnight) would be taken for one by whoever reads the file.
        Line(text, "Date,---");
        Line(text, "Time,---");
    }
    Line(text, FormatC("Elapsed,%f", Value(race.m_elapsed)));
    Line(text, FormatC("StartTime,%f", Value(race.m_startTime)));
    Line(text, FormatC("StartTimeDec,%f", Value(race.m_startTimeDec)));
    Line(text, FormatC("FinishTime,%f", Value(race.m_finishTime)));
}

// A results row carries the qualifying time as an eighth field under the seven-name header.
void RacerRow(std::string &text, int place, const RacerRecord &racer, Variant variant)
{
    Row row(text);
    row.Number(place)
        .Field(racer.m_carNo)
        .Number(racer.m_txId)
        .Field(racer.m_lastName)
        .Field(racer.m_firstName)
        .Number(racer.m_adjust)
        .Field(racer.m_misc);
    if (variant == Variant::Results)
        row.Number(static_cast<std::int32_t>(racer.m_qualifyTime));
}

void RacerRows(std::string &text, const RacerList &racers, Variant variant)
{
    int place = 0;
    for (const RacerRecord &racer : racers) {
        if (variant == Variant::Recovery)
            RacerRow(text, ++place, racer, variant);
        else if (racer.m_validCrossings > 0)
            RacerRow(text, ++place, racer, variant);
    }
}

// The misc field of each racer, made once and found by the transponder of a crossing: a row
// looks it up at every crossing of a long log.
class MiscFields
{
public:
    // None at all when the rows carry no misc field.
    MiscFields(const RacerList &racers, bool wanted) : m_slots(wanted ? racers.GetCount() : 0)
    {
        if (!wanted)
            return;
        for (const RacerRecord &racer : racers) {
            // The first racer of a transponder keeps it; slots are numbered as they are met.
            bool added = false;
            m_slots.Add(racer.m_txId, added);
            if (added)
                m_fields.push_back("," + UnquotedFieldText(racer.m_misc));
        }
    }

    // Nothing for markers and transponders of no racer.
    const std::string *Find(std::int32_t txId) const
    {
        const std::uint32_t slot = m_slots.Find(txId);
        return slot == TransponderSlots::kNone ? nullptr : &m_fields[slot];
    }

private:
    TransponderSlots m_slots;
    std::vector<std::string> m_fields;
};

// The crossing rows of a log, each made in a buffer of its own and appended to the text at
// once: a long log has a million of them. The log is the store's, or a copy of what the rows
// take of it (RowsOfRace).
template<typename Race>
class CrossingRowWriter
{
public:
    CrossingRowWriter(const Race &race, Variant variant)
        : m_race(race), m_crossings(race.m_crossings), m_variant(variant),
          m_countFirstCross(Value(race.m_bCountFirstCross) != 0),
          m_misc(race.m_racers, variant == Variant::Results)
    {
    }

    void Append(std::string &text, std::size_t from, std::size_t to) const
    {
        for (std::size_t at = from; at < to; ++at)
            AppendRow(text, m_crossings[at], at);
    }

private:
    // Sixteen numbers of at most 20 digits and a sign with their commas, a short misc field and
    // the line's end.
    static constexpr std::size_t kRowRoom = 512;
    static constexpr std::size_t kNumbersRoom = 17 * 22;

    static char *Number(char *at, long long value)
    {
        at = std::to_chars(at, at + 21, value).ptr;
        *at++ = ',';
        return at;
    }
    static char *Flag(char *at, std::uint8_t value)
    {
        at[0] = value != 0 ? '1' : '0';
        at[1] = ',';
        return at + 2;
    }
    // The lap as the crossing grids show it: without CountFirstCross the first crossing is the
    // start, so laps are one less and the start shows "-".
    template<typename Crossing>
    char *Lap(char *at, const Crossing &crossing) const
    {
        const auto lap = static_cast<long long>(crossing.m_lap);
        if (!crossing.m_bCounted &&
            (crossing.m_bDeleted || !crossing.m_bMinTimeOk || crossing.m_lap == 0 || !crossing.m_bMinPowerOk))
            return std::copy_n("---", 3, at);
        if (m_countFirstCross)
            return std::to_chars(at, at + 21, lap).ptr;
        if (crossing.m_bCounted ? lap == 1 : lap < 2) {
            *at++ = '-';
            return at;
        }
        return std::to_chars(at, at + 21, lap - 1).ptr;
    }

    // The store's crossings carry their marks; a copy keeps the few it has apart.
    template<typename Crossing>
    CrossingRowMarks MarksOf(const Crossing &crossing, std::size_t index) const
    {
        if constexpr (std::is_same_v<Crossing, CrossingRecord>)
            return CrossingRowMarks::Of(crossing);
        else
            return m_race.MarksOfRow(index);
    }

    template<typename Crossing>
    void AppendRow(std::string &text, const Crossing &crossing, std::size_t index) const
    {
        char row[kRowRoom];
        char *at = Number(row, crossing.m_txId);
        at = Number(at, crossing.m_time);
        at = Number(at, crossing.m_hits);
        at = Number(at, crossing.PowerByte());
        at = Flag(at, crossing.m_bCaution);
        at = Flag(at, crossing.m_bMinTimeOk);
        at = Flag(at, crossing.m_bMinPowerOk);
        at = Flag(at, crossing.m_bRestart);
        at = Flag(at, crossing.m_bManual);
        at = Flag(at, crossing.m_bPreStart);
        at = Flag(at, crossing.m_bCautionScore);
        at = Flag(at, crossing.m_bDeleted);
        at = Flag(at, crossing.m_bBattery);
        at = Flag(at, crossing.m_bForceCount);
        at = Number(at, crossing.m_loop);
        at = Lap(at, crossing);
        const CrossingRowMarks marks = MarksOf(crossing, index);
        if (m_variant == Variant::Recovery) {
            // Only the log and the recovery file's copy of it carry the sequence.
            if constexpr (requires { crossing.m_seq; }) {
                *at++ = ',';
                at = std::to_chars(at, at + 21, static_cast<long long>(crossing.m_seq)).ptr;
            }
        } else if (const std::string *misc = m_misc.Find(crossing.m_txId)) {
            if (misc->size() <= kRowRoom - kNumbersRoom - 2 - kMarksRoom) {
                at = std::copy(misc->begin(), misc->end(), at);
            } else {
                text.append(row, at);
                text.append(*misc);
                at = row;
            }
        } else if (marks.Any()) {
            *at++ = ','; // no misc text: the marks keep their place
        }
        if (marks.Any()) {
            *at++ = ',';
            at = Number(at, marks.readTxId);
            at = Flag(at, marks.yellowFrozen);
            *at++ = marks.finishDeleted ? '1' : '0';
        }
        at[0] = '\r';
        at[1] = '\n';
        text.append(row, at + 2);
    }

    // The marks: a transponder and two flags.
    static constexpr std::size_t kMarksRoom = 1 + 22 + 4;

    const Race &m_race;
    const decltype(Race::m_crossings) &m_crossings;
    const Variant m_variant;
    const bool m_countFirstCross;
    const MiscFields m_misc;
};

// What a recovery file's crossing row takes of a crossing, under the names of the crossing's
// fields: less than half of what the log holds for it.
struct RowCrossing
{
    explicit RowCrossing(const CrossingRecord &crossing)
        : m_time(crossing.m_time), m_txId(crossing.m_txId), m_hits(crossing.m_hits),
          m_loop(crossing.m_loop), m_lap(crossing.m_lap), m_seq(crossing.m_seq),
          m_power(crossing.PowerByte()), m_bCaution(crossing.m_bCaution != 0),
          m_bMinTimeOk(crossing.m_bMinTimeOk != 0), m_bMinPowerOk(crossing.m_bMinPowerOk != 0),
          m_bRestart(crossing.m_bRestart != 0), m_bManual(crossing.m_bManual != 0),
          m_bPreStart(crossing.m_bPreStart != 0), m_bCautionScore(crossing.m_bCautionScore != 0),
          m_bDeleted(crossing.m_bDeleted != 0), m_bBattery(crossing.m_bBattery != 0),
          m_bForceCount(crossing.m_bForceCount != 0), m_bCounted(crossing.m_bCounted != 0)
    {
    }
    std::uint8_t PowerByte() const { return m_power; }

    std::int64_t m_time;
    std::int32_t m_txId;
    std::int32_t m_hits;
    std::int32_t m_loop;
    std::uint32_t m_lap;
    std::uint32_t m_seq;
    std::uint8_t m_power;
    std::uint16_t m_bCaution : 1, m_bMinTimeOk : 1, m_bMinPowerOk : 1, m_bRestart : 1, m_bManual : 1,
        m_bPreStart : 1, m_bCautionScore : 1, m_bDeleted : 1, m_bBattery : 1, m_bForceCount : 1,
        m_bCounted : 1;
};

// What the crossing rows of a recovery file take of the race data, copied while it is held so
// that the rows are made after it has been let go: the crossings' fields, the racers (whose
// misc fields the rows carry) and the lap numbering.
struct RowsOfRace
{
    void Take(const CRaceData &race)
    {
        m_bCountFirstCross = race.m_bCountFirstCross;
        m_racers = race.m_racers;
        m_crossings.reserve(race.m_crossings.size());
        for (const CrossingRecord &crossing : race.m_crossings) {
            m_marks.Note(m_crossings.size(), crossing);
            m_crossings.emplace_back(crossing);
        }
    }
    CrossingRowMarks MarksOfRow(std::size_t index) const { return m_marks.Of(index); }

    std::vector<RowCrossing> m_crossings;
    RowMarksByIndex m_marks;
    std::uint8_t m_bCountFirstCross = 0;
    RacerList m_racers;
};

// A note's line breaks become commas; the reader turns them back into lines. A lone CR or LF
// would break the file's line structure, so it becomes a comma too; a comma of the note's own
// becomes a blank, lest it come back as a line break, and so does any other control character.
std::string NotesField(std::string notes)
{
    const auto end = notes.find_last_not_of(" \t\r\n\v\f");
    notes.erase(end == std::string::npos ? 0 : end + 1);
    std::string field;
    field.reserve(notes.size());
    std::size_t line = 0;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (notes[i] != '\r' && notes[i] != '\n')
            continue;
        field += PlainFieldText(std::string_view(notes).substr(line, i - line), ',') + ',';
        if (notes[i] == '\r' && i + 1 < notes.size() && notes[i + 1] == '\n')
            ++i;
        line = i + 1;
    }
    return field + PlainFieldText(std::string_view(notes).substr(line), ',');
}

// Everything before the crossing rows.
template<typename Race>
void HeadText(std::string &text, const Race &race, Variant variant, int decoderType, std::uint32_t sequence,
              std::uint32_t firstSequence)
{
    HeaderLines(text, race, variant, decoderType, sequence, firstSequence);
    Line(text, kRacerHeader);
    RacerRows(text, race.m_racers, variant);
    Line(text, "Official Results");
    Line(text, kRacerHeader);
    RacerRows(text, race.m_officialList, variant);
    Line(text, "Crossing Records");
    Line(text, kCrossingHeader);
}

// The crossings set aside (backup duplicates an option change may bring back), after the notes
// rows, a line each without a comma (kSetAsideRowKey): the index in the log of the entry it
// would stand before; then the racer's transponder, the transponder read (his backup), and the
// numbers of a crossing row, its lap, sequence and marks.
void SetAsideLines(std::string &text, const CRaceData &race)
{
    for (const SetAsideCrossings::Entry &entry : race.SetAsideEntries()) {
        const CrossingRecord &crossing = entry.crossing;
        const CrossingRowMarks marks = CrossingRowMarks::Of(crossing);
        text.append(kSetAsideRowKey);
        const std::initializer_list<std::int64_t> numbers = {
            static_cast<std::int64_t>(entry.before), crossing.m_txId, crossing.ReadTxId(), crossing.m_time,
            crossing.m_hits, crossing.PowerByte(), crossing.m_bCaution, crossing.m_bMinTimeOk,
            crossing.m_bMinPowerOk, crossing.m_bRestart, crossing.m_bManual, crossing.m_bPreStart,
            crossing.m_bCautionScore, crossing.m_bDeleted, crossing.m_bBattery, crossing.m_bForceCount,
            crossing.m_loop, crossing.m_lap, crossing.m_seq, marks.yellowFrozen, marks.finishDeleted};
        for (const std::int64_t number : numbers) {
            text += ' ';
            text += std::to_string(number);
        }
        text.append("\r\n");
    }
}

// Everything after the crossing rows: the notes, then what only this program reads, a line
// each without a comma: the crossings set aside and the flag keys.
void TailText(std::string &text, const CRaceData &race)
{
    Line(text, "");
    Line(text, "Car,ID,Notes");
    for (const RacerRecord &racer : race.m_racers)
        Row(text).Field(racer.m_carNo).Number(racer.m_txId).Text(NotesField(racer.m_notes));
    SetAsideLines(text, race);
    for (const FlagTimeline::Entry &key : race.m_flagKeys.Entries())
        Line(text, FlagTimeline::Describe(key));
}

template<typename Race>
std::string SessionText(const Race &race, Variant variant, int decoderType, std::uint32_t sequence,
                        std::uint32_t firstSequence)
{
    std::string text;
    text.reserve(256 + race.m_crossings.size() * 64 + race.m_racers.GetCount() * 128);
    HeadText(text, race, variant, decoderType, sequence, firstSequence);
    CrossingRowWriter(race, variant).Append(text, 0, race.m_crossings.size());
    TailText(text, race);
    return text;
}

} // namespace

std::string BuildResultsText(CRaceData &race, int decoderType)
{
    if (race.m_officialList.IsEmpty())
        race.BuildOfficialList(false);
    return SessionText(race, Variant::Results, decoderType, 0, 0);
}

std::string ResultsTextBesideRows(const CRaceData &race, int decoderType)
{
    std::string text;
    HeadText(text, race, Variant::Results, decoderType, 0, 0);
    TailText(text, race);
    // The laps the rows give, and the misc fields they carry: those of the racers without a
    // valid crossing too, whom the racers' rows leave out.
    text += race.m_bCountFirstCross ? '1' : '0';
    for (const RacerRecord &racer : race.m_racers)
        Row(text).Number(racer.m_txId).Field(racer.m_misc);
    return text;
}

std::string BuildRecoveryText(const CRaceData &race, int decoderType, std::uint32_t sequence,
                              std::uint32_t firstSequence)
{
    return SessionText(race, Variant::Recovery, decoderType, sequence, firstSequence);
}

void AppendRecoveryHead(std::string &text, const CRaceData &race, int decoderType, std::uint32_t sequence,
                        std::uint32_t firstSequence)
{
    HeadText(text, race, Variant::Recovery, decoderType, sequence, firstSequence);
}

void AppendRecoveryRows(std::string &text, const CRaceData &race, std::size_t from, std::size_t to)
{
    CrossingRowWriter(race, Variant::Recovery).Append(text, from, to);
}

void AppendRecoveryTail(std::string &text, const CRaceData &race)
{
    TailText(text, race);
}

// The recovery file's copy takes memory of its own: the room kept is the save's.
struct RecoveryRows::Copy : RowsOfRace
{
};

RecoveryRows::RecoveryRows() = default;
RecoveryRows::~RecoveryRows() = default;

void RecoveryRows::Take(const CRaceData &race)
{
    m_copy = std::make_unique<Copy>();
    m_copy->Take(race);
}

std::size_t RecoveryRows::Count() const
{
    return m_copy ? m_copy->m_crossings.size() : 0;
}

void RecoveryRows::Append(std::string &text, std::size_t from, std::size_t to) const
{
    if (m_copy)
        CrossingRowWriter(*m_copy, Variant::Recovery).Append(text, from, to);
}

void KeepRoomForResultsCopy(std::size_t crossings)
{
    KeepLargeCopyRoom(crossings * SavedCrossings::kEntryBytes);
}

void ReleaseRoomForResultsCopy()
{
    ReleaseLargeCopyRoom();
}

void AppendResultsHead(std::string &text, const CRaceData &race, int decoderType)
{
    HeadText(text, race, Variant::Results, decoderType, 0, 0);
}

void AppendResultsTail(std::string &text, const CRaceData &race)
{
    TailText(text, race);
}

// The rows are made of the save's copy of the log, with the racers and the lap numbering taken
// under the same hold; the row writer is made once the copy is taken, off the race data, and
// then shared by the threads that make the rows.
struct ResultsRows::Copy
{
    // What the row writer reads, under the race data's names.
    struct Rows
    {
        CrossingRowMarks MarksOfRow(std::size_t index) const { return m_crossings.MarksOf(index); }

        const SavedCrossings &m_crossings;
        std::uint8_t m_bCountFirstCross;
        const RacerList &m_racers;
    };

    std::shared_ptr<const SavedCrossings> crossings;
    std::uint8_t countFirstCross = 0;
    RacerList racers;
    std::optional<Rows> rows;
    std::optional<CrossingRowWriter<Rows>> rowWriter;
};

ResultsRows::ResultsRows() : m_copy(std::make_unique<Copy>()) {}
ResultsRows::~ResultsRows() = default;

void ResultsRows::TakeCrossings(std::shared_ptr<const SavedCrossings> crossings)
{
    m_copy->crossings = std::move(crossings);
}

void ResultsRows::TakeRacers(const CRaceData &race)
{
    m_copy->countFirstCross = race.m_bCountFirstCross;
    m_copy->racers = race.m_racers;
}

std::size_t ResultsRows::Count() const
{
    return m_copy->crossings ? m_copy->crossings->size() : 0;
}

void ResultsRows::MakeReady()
{
    static const SavedCrossings none;
    m_copy->rows.emplace(Copy::Rows{m_copy->crossings ? *m_copy->crossings : none, m_copy->countFirstCross,
                                    m_copy->racers});
    m_copy->rowWriter.emplace(*m_copy->rows, Variant::Results);
}

void ResultsRows::Append(std::string &text, std::size_t from, std::size_t to) const
{
    m_copy->rowWriter->Append(text, from, to);
}

void ResultsRows::Release()
{
    m_copy->rowWriter.reset();
    m_copy->rows.reset();
    m_copy->crossings.reset();
}
