// Reading a results or recovery file back into the race data store. The crossings and their
// flags are the authority: after reading, the session is rebuilt by rescoring the log, and the
// standings and official rows mostly bring back names, adjustments and qualifying times.
// Malformed content never stops the reader: header lines are optional, missing trailing fields
// read as empty or 0, and a row that is not a crossing ends the crossing section.

#include "engine/options.h"
#include "engine/resultsfiles.h"
#include "engine/texthelpers.h"

#include "platform/cformat.h"
#include "platform/fileerrors.h"
#include "platform/files.h"
#include "platform/messagebox.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>
#include <strings.h>
#include <vector>

namespace {

bool SameWord(const std::string &a, const char *b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

// The fields of one line, taken from the front one at a time.
class Fields
{
public:
    explicit Fields(const std::string &line) : m_rest(line) {}

    bool Empty() const { return m_rest.empty(); }
    const std::string &Rest() const { return m_rest; }

    std::string Take()
    {
        const auto comma = m_rest.find(',');
        std::string field = m_rest.substr(0, comma);
        m_rest = comma == std::string::npos ? std::string() : m_rest.substr(comma + 1);
        return field;
    }
    // A text that is empty or begins with "-" stands for no text.
    std::string Text()
    {
        std::string field = Take();
        return field.empty() || field[0] == '-' ? std::string() : field;
    }
    long long Number() { return std::strtoll(Take().c_str(), nullptr, 10); }
    // A field the row does not give at all takes the default.
    long long Number(long long missing) { return Empty() ? missing : Number(); }

private:
    std::string m_rest;
};

std::string FirstField(const std::string &line)
{
    return line.substr(0, line.find(','));
}

bool IsSectionLine(const std::string &line, const char *section)
{
    return SameWord(FirstField(line), section) || SameWord(line, section);
}

// The lines of the file, CRs removed, with the one being looked at.
class Lines
{
public:
    explicit Lines(const std::string &contents) : m_lines(SplitLines(contents))
    {
        for (std::string &line : m_lines)
            line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    }

    bool AtEnd() const { return m_next > m_lines.size(); }
    const std::string &Current() const { return m_lines[m_next - 1]; }
    void Advance() { ++m_next; }

private:
    std::vector<std::string> m_lines;
    std::size_t m_next = 1; // one past the current line
};

// The value of a header line whose keyword is the line's first field.
std::optional<std::string> HeaderValue(const Lines &lines, const char *keyword)
{
    if (lines.AtEnd() || !SameWord(FirstField(lines.Current()), keyword))
        return std::nullopt;
    const std::string &line = lines.Current();
    const auto comma = line.find(',');
    return comma == std::string::npos ? std::string() : line.substr(comma + 1);
}

bool ParseNumber(const char *&text, int &value)
{
    char *end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (end == text)
        return false;
    value = static_cast<int>(parsed);
    text = end;
    return true;
}

// The date and time texts as the writer puts them ("06/01/24 02:35PM"), in the C locale
// whatever the user's; a four-digit year and a 24-hour time are taken too.
RaceDateTime ParseRaceDate(const std::string &text)
{
    const char *c = text.c_str();
    int month = 0, day = 0, year = 0, hour = 0, minute = 0;
    if (!ParseNumber(c, month) || *c++ != '/' || !ParseNumber(c, day) || *c++ != '/' ||
        !ParseNumber(c, year) || *c++ != ' ' || !ParseNumber(c, hour) || *c++ != ':' ||
        !ParseNumber(c, minute))
        return {};
    const std::string suffix(c);
    const bool am = SameWord(suffix, "AM"), pm = SameWord(suffix, "PM");
    if (!suffix.empty() && !am && !pm)
        return {};
    if ((am || pm) && (hour < 1 || hour > 12))
        return {};
    if (am && hour == 12)
        hour = 0;
    if (pm && hour != 12)
        hour += 12;
    if (year < 100)
        year += year < 69 ? 2000 : 1900;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute < 0 || minute > 59)
        return {};
    struct tm local {};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_isdst = -1;
    const std::time_t time = std::mktime(&local);
    if (time == static_cast<std::time_t>(-1) || local.tm_mday != day)
        return {};
    return {true, time};
}

class ResultsReader
{
public:
    ResultsReader(CRaceData &race, CResultsFiles &files, const std::string &contents)
        : m_race(race), m_files(files), m_lines(contents)
    {
    }

    void Headers();
    // Each section reader ends at the line that names the next section.
    void Standings();
    void Official();
    void Crossings(std::size_t alreadyLogged);
    void Notes();

    std::size_t CrossingsRead() const { return m_crossingsRead; }

private:
    void PlaceCrossing(const CrossingRecord &crossing);

    CRaceData &m_race;
    CResultsFiles &m_files;
    Lines m_lines;
    std::size_t m_crossingsRead = 0;
    std::int64_t m_latestLogged = 0;
};

void ResultsReader::Headers()
{
    if (const auto decoder = HeaderValue(m_lines, "DECODER_TYPE")) {
        g_TicksPerSecond = SameWord(*decoder, "ZARN") ? 65536 : 16000;
        m_lines.Advance();
    } else {
        g_TicksPerSecond = 16000;
    }
    if (const auto sequence = HeaderValue(m_lines, "SEQ_NUM")) {
        m_race.m_nextSeq = static_cast<std::uint32_t>(std::strtoul(sequence->c_str(), nullptr, 10) + 1);
        m_lines.Advance();
    }
    if (const auto value = HeaderValue(m_lines, "Class")) {
        const auto comma = value->find(',');
        std::string name = *value;
        m_files.m_bResultsQualify = 0;
        if (comma != std::string::npos && comma > 0) {
            name = value->substr(0, comma);
            m_files.m_bResultsQualify = SameWord(value->substr(comma + 1), "QUALIFY");
        }
        m_race.m_strClass = name;
        m_lines.Advance();
    }
    std::string dateText;
    if (const auto date = HeaderValue(m_lines, "Date")) {
        dateText = *date;
        m_lines.Advance();
    }
    if (const auto time = HeaderValue(m_lines, "Time")) {
        m_race.m_raceDate = ParseRaceDate(dateText + " " + *time);
        m_lines.Advance();
    }
    const struct
    {
        const char *keyword;
        std::atomic<double> CRaceData::*member;
    } times[] = {{"Elapsed", &CRaceData::m_elapsed},
                 {"StartTime", &CRaceData::m_startTime},
                 {"StartTimeDec", &CRaceData::m_startTimeDec},
                 {"FinishTime", &CRaceData::m_finishTime}};
    for (const auto &time : times) {
        if (const auto value = HeaderValue(m_lines, time.keyword)) {
            m_race.*time.member = ParseDoubleC(*value);
            m_lines.Advance();
        }
    }
    // The first line that is no header takes the place of the standings header.
    m_lines.Advance();
}

void ResultsReader::Standings()
{
    for (; !m_lines.AtEnd(); m_lines.Advance()) {
        const std::string &line = m_lines.Current();
        if (IsSectionLine(line, "Crossing Records") || IsSectionLine(line, "Official Results"))
            return;
        Fields row(line);
        row.Take();
        const std::string carNo = row.Text();
        const auto txId = static_cast<std::int32_t>(row.Number());
        const std::string lastName = row.Text();
        const std::string firstName = row.Text();
        const auto adjust = static_cast<std::int32_t>(row.Number());
        const std::string misc = row.Text();
        const std::int64_t qualifyTime = static_cast<std::int32_t>(row.Number(0));

        if (!carNo.empty()) {
            TxAssignment assignment;
            assignment.m_carNo = carNo;
            assignment.m_lastName = lastName;
            assignment.m_firstName = firstName;
            assignment.m_misc = misc;
            assignment.m_txId = txId;
            assignment.m_qualifyTime = qualifyTime;
            m_race.m_assignments.push_back(assignment);
        }
        RacerRecord &racer = m_race.m_racers.At(m_race.FindOrAddRacer(txId));
        racer.m_carNo = carNo;
        racer.m_firstName = firstName;
        racer.m_lastName = lastName;
        racer.m_misc = misc;
        // Built from the row's names alone, so that reading a file twice gives the same name.
        if (!firstName.empty() || !lastName.empty())
            racer.m_fullName = (firstName.empty() ? std::string() : firstName + " ") + lastName;
        racer.m_adjust = adjust;
        racer.m_qualifyTime = qualifyTime;
    }
}

void ResultsReader::Official()
{
    if (m_lines.AtEnd() || !IsSectionLine(m_lines.Current(), "Official Results"))
        return;
    m_lines.Advance(); // the header
    for (m_lines.Advance(); !m_lines.AtEnd(); m_lines.Advance()) {
        const std::string &line = m_lines.Current();
        if (IsSectionLine(line, "Crossing Records"))
            return;
        Fields row(line);
        row.Take();
        RacerRecord racer;
        racer.m_carNo = row.Text();
        racer.m_txId = static_cast<std::int32_t>(row.Number());
        const std::string lastName = row.Text();
        const std::string firstName = row.Text();
        racer.m_fullName = (firstName.empty() ? std::string() : firstName + " ") + lastName;
        racer.m_adjust = static_cast<std::int32_t>(row.Number());
        racer.m_misc = row.Text();
        m_race.m_officialList.AddTail(racer);
    }
}

void ResultsReader::Crossings(std::size_t alreadyLogged)
{
    m_crossingsRead = alreadyLogged;
    if (m_lines.AtEnd())
        return;
    for (const CrossingRecord &entry : m_race.m_crossings)
        m_latestLogged = std::max(m_latestLogged, entry.m_time);

    // The section line, then the crossing header.
    m_lines.Advance();
    for (m_lines.Advance(); !m_lines.AtEnd(); m_lines.Advance()) {
        const std::string &line = m_lines.Current();
        if (line.empty())
            break;
        Fields row(line);
        const std::string txText = row.Take();
        // Also the notes header "Car,ID,Notes": the crossing rows end at the first line that
        // does not start with a transponder number, whatever text a misc field holds.
        if (!IsNumericText(txText))
            break;
        CrossingRecord crossing;
        crossing.m_txId = static_cast<std::int32_t>(std::strtoll(txText.c_str(), nullptr, 10));
        crossing.m_time = row.Number(0);
        crossing.m_hits = static_cast<std::int32_t>(row.Number(0));
        crossing.m_power = static_cast<std::int32_t>(row.Number(0) & 0xFF);
        std::uint8_t CrossingRecord::*const flags[] = {
            &CrossingRecord::m_bCaution,      &CrossingRecord::m_bMinTimeOk,
            &CrossingRecord::m_bMinPowerOk,   &CrossingRecord::m_bRestart,
            &CrossingRecord::m_bManual,       &CrossingRecord::m_bPreStart,
            &CrossingRecord::m_bCautionScore, &CrossingRecord::m_bDeleted,
            &CrossingRecord::m_bBattery,      &CrossingRecord::m_bForceCount};
        for (auto flag : flags) {
            const bool metByDefault = flag == &CrossingRecord::m_bMinTimeOk ||
                                      flag == &CrossingRecord::m_bMinPowerOk;
            crossing.*flag = row.Number(metByDefault ? 1 : 0) != 0;
        }
        if (crossing.m_bManual) {
            crossing.m_hits = 255;
            crossing.m_power = 200;
        }
        crossing.m_loop = static_cast<std::int32_t>(row.Number(0));
        PlaceCrossing(crossing);
        ++m_crossingsRead;
    }
    // The empty line that ends the rows is followed by the notes header.
    if (!m_lines.AtEnd() && !SameWord(FirstField(m_lines.Current()), "Car"))
        m_lines.Advance();
    if (!m_lines.AtEnd())
        m_lines.Advance();
}

// In time order among the logged crossings; the same transponder at the same time is the same
// passing (a file merged twice adds nothing), while another car in the same tick is kept.
void ResultsReader::PlaceCrossing(const CrossingRecord &crossing)
{
    CrossingArray &log = m_race.m_crossings;
    if (m_crossingsRead == 0 || crossing.m_txId == kFinishMarkerTx || crossing.m_time > m_latestLogged) {
        log.push_back(crossing);
        m_latestLogged = std::max(m_latestLogged, crossing.m_time);
        return;
    }
    for (auto entry = log.begin(); entry != log.end(); ++entry) {
        if (entry->m_time == crossing.m_time && entry->m_txId == crossing.m_txId)
            return;
        if (entry->m_time > crossing.m_time && entry->m_txId != kFinishMarkerTx) {
            log.insert(entry, crossing);
            return;
        }
    }
    log.push_back(crossing);
}

void ResultsReader::Notes()
{
    for (; !m_lines.AtEnd(); m_lines.Advance()) {
        Fields row(m_lines.Current());
        row.Take();
        const auto txId = static_cast<std::int32_t>(row.Number());
        if (row.Empty())
            continue;
        // The writer turned the note's line breaks into commas.
        std::string &notes = m_race.m_racers.At(m_race.FindOrAddRacer(txId)).m_notes;
        Fields pieces(row.Rest());
        while (true) {
            notes += pieces.Take();
            if (pieces.Empty())
                break;
            notes += "\r\n";
        }
    }
}

} // namespace

bool CResultsFiles::ReadResultsFile(bool merge)
{
    std::string contents;
    const int error = ReadWholeFile(ResolvePathNoCase(m_strResultsPath), contents);
    if (error != 0) {
        ShowMessageBox(FileErrorText(error));
        return false;
    }

    {
        std::lock_guard lock(m_race.Mutex());
        std::size_t alreadyLogged = 0;
        if (merge) {
            alreadyLogged = m_race.m_crossings.size();
        } else {
            m_race.m_assignments.clear();
            m_race.Reset();
        }
        m_page.ClearPlaceGrid();
        m_page.ClearCrossingGrids();
        m_race.m_raceDate = RaceDateTime();

        ResultsReader reader(m_race, *this, contents);
        reader.Headers();
        reader.Standings();
        reader.Official();
        reader.Crossings(alreadyLogged);
        reader.Notes();
        m_page.GrowAllCrossingsGrid(reader.CrossingsRead());
    }

    m_race.Rescore(false);
    m_page.RebuildQualifyingOrder();
    std::lock_guard lock(m_race.Mutex());
    for (std::size_t i = 0; i < m_race.m_officialList.GetCount(); ++i) {
        const RacerRecord &racer = m_race.m_racers.At(m_race.FindOrAddRacer(m_race.m_officialList[i].m_txId));
        m_race.m_officialList[i].m_validCrossings = racer.m_validCrossings;
    }
    return true;
}
