/*
 * Makes the contents of the CSV exports from the race data. The standings and official results are
 * put together row by row from field helpers that bring their own separators, so a row's columns
 * follow the order of the calls and must match its heading line. Lap-times files come in two
 * stages: the constructor of CsvLapTimesFiles takes the headings, laps and settings while the race
 * data is held, and Build then writes lines from these members alone.
 */
#include "reports/csvfiles.h"

#include "engine/options.h"
#include "engine/racerlag.h"
#include "engine/texthelpers.h"
#include "platform/cformat.h"
#include "reports/exportfile.h"
#include "reports/linesinplace.h"
#include "reports/markuptext.h"
#include "reports/sessiontexts.h"

#include <algorithm>
#include <utility>

namespace {

std::string Time3(double seconds)
{
    return FormatElapsed(seconds, 3);
}

// No., Name: as the session names the racer; an empty number and a single blank for a racer
// nobody has named.
std::string NumberAndName(const CRaceData &race, const RacerRecord &racer)
{
    const RacerRecord &named = NamedRacer(race, racer);
    if (!IsNamed(named))
        return ", ,";
    // First and last name are joined before quoting, so a comma in either keeps the whole name in
    // one column.
    return CsvField(named.m_carNo) + "," + CsvField(named.m_firstName + " " + named.m_lastName) + ",";
}

std::string LapsField(const CRaceData &race, const RacerRecord &racer)
{
    return std::to_string(ShownLaps(racer.m_laps, race.m_bCountFirstCross != 0)) + ",";
}

// Last Time: the lap of the racer's newest counted crossing, when it completed a lap.
std::string LastTimeField(const CRaceData &race, const RacerRecord &racer)
{
    const CrossingRecord *last = LastCrossingOf(race, racer.m_txId, true);
    // Lap number 1 belongs to the first crossing, which has no full lap behind it, so a time
    // appears from 2 on.
    if (!last || last->m_lap < 2)
        return "---,";
    // Formatting sees the time in single precision, whose steps reach about 0.001 seconds from
    // 8192 seconds up; dropping the cast could change the last decimal of very long laps.
    const float lapSeconds = static_cast<float>(LapSeconds(*last));
    return Time3(lapSeconds) + ",";
}

// Fast Time and Fast Lap, each "---" when the racer has no best lap; the last field's end.
std::string FastFields(const RacerRecord &racer, const char *end)
{
    if (racer.m_bestLap <= 0)
        return std::string("---,---") + end;
    return Time3(TicksToSeconds(racer.m_bestLap)) + "," + std::to_string(racer.m_bestLapNo) + end;
}

std::string DateLines(const CRaceData &race)
{
    const auto date = RaceDateText(race, "%m/%d/%y");
    if (!date)
        return "Date: N\\A\nTime: N\\A\n";
    // The time is read without a check because the same race has just yielded a date.
    return "Date: " + *date + "\nTime: " + *RaceDateText(race, "%I:%M%p") + "\n";
}

// Lines 1 to 6 of a lap-times file: the session, the racer, the heading of the columns.
std::string LapTimesHead(const CRaceData &race, const RacerRecord &racer, bool single)
{
    // Lines end in a bare line feed here; the constructor passes the head through TextModeBytes so
    // that it matches the CR LF endings Build writes.
    std::string file = "Laptimes\n";
    file += CsvField("Class: " + ClassOrPlaceholder(race.m_strClass)) + "\n";
    file += DateLines(race);
    const RacerRecord &named = NamedRacer(race, racer);
    file += CsvField(std::string(single ? "LAPTIMES - No: " : "LAPTIMES - Car: ") + named.m_carNo +
                     " - " + named.m_firstName + " " + named.m_lastName) + "\n";
    file += "Index,Lap,Laptimes,Speed\n";
    return file;
}

// The digits of a number.
std::size_t Digits(std::size_t number)
{
    // Starting at 1 gives zero its one digit; 1234 is divided three times and gives 4.
    std::size_t digits = 1;
    for (; number >= 10; number /= 10)
        ++digits;
    return digits;
}

// The bytes of a lap's line, about: its index and lap number, a lap time under an hour and a
// speed under 10 000, three commas and the line end. A file whose lines are longer grows once.
std::size_t LapLineBytes(std::size_t largestIndex, std::uint32_t laps)
{
    // Each sizeof counts the terminating null, hence the two subtractions: 9 and 8 characters, 17
    // together. With the 5 for commas and line end, a largest index of 250 and 40 laps come to 3 +
    // 2 + 17 + 5 = 27 bytes. The caution suffix is not counted.
    constexpr std::size_t kTimeAndSpeed = sizeof "59:59.999" - 1 + sizeof "9999.999" - 1;
    return Digits(largestIndex) + Digits(laps) + kTimeAndSpeed + 5;
}

} // namespace

std::string BuildCsvPlaceFile(const CRaceData &race)
{
    std::string file = "Place,No.,Name,Tx ID,Laps,Lag,Adjust,Last Time,Fast Time,Fast Lap\n";
    // The bound comes from both lists while the rows come from m_racers alone, so the index stays
    // inside it even when the official list is longer.
    const std::size_t count = std::min(race.m_officialList.GetCount(), race.m_racers.GetCount());
    for (std::size_t index = 0; index < count; ++index) {
        const RacerRecord &racer = race.m_racers[index];
        if (racer.m_validCrossings < 1)
            continue;
        // The place is the position in the list, so a skipped racer leaves a gap: with the second
        // one skipped, the rows read 1 and 3. The lag is taken against the first racer, who exists
        // whenever the loop runs.
        file += FormatC("%zu,", index + 1) + NumberAndName(race, racer) +
                FormatC("%i,", racer.m_txId) + LapsField(race, racer) +
                LagText(race.m_racers[0], racer, 3, "%lli") + "," + FormatC("%i,", racer.m_adjust) +
                LastTimeField(race, racer) + FastFields(racer, "\n");
    }
    return file;
}

std::string BuildCsvFinalResultsFile(const CRaceData &race)
{
    std::string file = "Place,No.,Name,Tx ID,Laps,Adjust,Last Time,Fast Time,Fast Lap,Misc\n";
    int place = 0;
    for (const RacerRecord &racer : race.m_officialList) {
        // Counted before the check, so racers without a valid crossing use up their place here
        // too.
        ++place;
        if (racer.m_validCrossings < 1)
            continue;
        file += FormatC("%i,", place) + NumberAndName(race, racer) + FormatC("%i,", racer.m_txId) +
                LapsField(race, racer) + FormatC("%i,", racer.m_adjust) +
                LastTimeField(race, racer) + FastFields(racer, ",") + CsvField(NamedRacer(race, racer).m_misc) + "\n";
    }
    return file;
}

std::string BuildCsvLapTimesFile(const CRaceData &race, const RacerRecord &racer,
                                 CsvLapTimesKind kind)
{
    std::string text;
    CsvLapTimesFiles(race, {&racer}, kind).Build(0, text);
    return text;
}

CsvLapTimesFiles::CsvLapTimesFiles(const CRaceData &race, const std::vector<const RacerRecord *> &racers,
                                   CsvLapTimesKind kind)
    : m_laps(race, racers), m_single(kind == CsvLapTimesKind::SingleRacer),
      m_countFirstCross(race.m_bCountFirstCross != 0), m_trackLength(race.m_trackLength),
      m_largestIndex(race.m_crossings.size())
{
    m_heads.reserve(racers.size());
    // Heads keep the order of the racers passed in, since Build uses one index for both the head
    // and the laps.
    for (const RacerRecord *racer : racers)
        m_heads.push_back(TextModeBytes(LapTimesHead(race, *racer, m_single)));
}

void CsvLapTimesFiles::Build(std::size_t racer, std::string &bytes) const
{
    const std::span<const ListedLaps::Lap> laps = m_laps.Of(racer);
    bytes = m_heads[racer];
    // The head has to be in the text before the lines are added behind it. The room is an estimate
    // from the largest index and the last lap's number: 30 single-racer laps ending with number 31
    // ask for 30 times 26, or 780 bytes. A racer without laps asks for none.
    LinesInPlace lines(bytes, laps.size() * LapLineBytes(m_single ? laps.size() : m_largestIndex,
                                                         laps.empty() ? 0 : laps.back().lap));
    std::size_t written = 0;
    for (const ListedLaps::Lap &lap : laps) {
        // The increment comes first, so a single racer's lines start at 1; in a full session the
        // counter stays unused.
        char *out = WriteNumber(lines.Room(), m_single ? ++written : lap.position);
        if (lap.cautionScore)
            out = WriteText(out, " - Y-Score");
        *out++ = ',';
        // When the first crossing is not counted, the lap stored as 5 is shown as 4.
        out = WriteNumber(out, m_countFirstCross ? lap.lap : lap.lap - 1);
        *out++ = ',';
        // The word stands twice to fill both the time and the speed column. A full session writes
        // a manual lap's figures like any other's.
        if (m_single && lap.manual) {
            out = WriteText(out, "Manual,Manual");
        } else {
            out = WriteElapsed(out, lap.seconds, 3);
            *out++ = ',';
            out = WriteSingleSpeedText(out, m_trackLength, static_cast<float>(lap.seconds));
        }
        // The pointer past the line end tells how much of the room was used, so it must be passed
        // on before the next line asks for room.
        lines.Took(WriteText(out, "\r\n"));
    }
}
