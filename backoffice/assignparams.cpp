// A list's two files and the four race-parameter edits: number of laps, track length, race
// duration and breakout seconds, which reach the race data and "NAME.DAT".

#include "backoffice/assignmodel.h"

#include "backoffice/assignfolder.h"
#include "backoffice/assignnumbers.h"
#include "engine/options.h"
#include "engine/racedata.h"
#include "engine/texthelpers.h"
#include "platform/cformat.h"
#include "platform/fileerrors.h"
#include "platform/files.h"
#include "platform/messagebox.h"

#include <algorithm>
#include <utility>

namespace {

// The keys of "NAME.DAT", one per line in this order.
constexpr const char *kDatKeys[4] = {"Laps", "Length", "Duration", "Breakout"};

// A number of laps below zero means none.
std::uint32_t LapsFrom(const std::string &text)
{
    // Without the lower bound, -5 would wrap to 4294967291 in the unsigned type. A fraction is
    // dropped, as the whole-number prefix ends at the point: 12.7 gives 12.
    return static_cast<std::uint32_t>(std::max<std::int32_t>(0, LeadingWholeNumber(text)));
}

// Parses the text from its start with no check of its own; callers test IsNumericText first.
float FloatFrom(const std::string &text)
{
    return static_cast<float>(ParseDoubleC(text));
}

} // namespace

// The rows go into a local list that replaces m_rows only after a successful read, so a failed one
// keeps the present grid. The parameters are loaded either way.
void CAssignModel::LoadAssignment()
{
    std::vector<AssignRow> rows;
    if (ReadAssignCsv(AssignFilePath(m_strName, ".CSV"), rows))
        m_rows = std::move(rows);
    LoadParams(AssignFilePath(m_strName, ".DAT"));
}

// Reads the parameters by position: line k must carry key k, in upper or lower case. A missing
// file resets just the laps text, and a read error changes nothing; in both cases the race values
// stay.
void CAssignModel::LoadParams(const std::string &path)
{
    if (!FileExists(path)) {
        m_params[kLaps] = std::string("0");
        return;
    }
    std::string contents;
    if (const int error = ReadWholeFile(path, contents)) {
        ShowMessageBox(FileErrorText(error));
        return;
    }
    const std::vector<std::string> lines = SplitLines(contents);
    for (int k = 0; k < 4; ++k) {
        // A file with fewer than four lines is read as if the rest were empty, so those parameters
        // show zero.
        std::string line = k < static_cast<int>(lines.size()) ? lines[static_cast<std::size_t>(k)] : std::string();
        // A carriage return left at the end would become part of the value and of the numeric
        // test.
        while (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The first comma splits the line: "laps,20" matches the key "Laps" and gives the value
        // "20".
        const auto comma = line.find(',');
        const bool matches = comma != std::string::npos && EqualNoCase(line.substr(0, comma), kDatKeys[k]);
        const std::string value = matches ? line.substr(comma + 1) : std::string();
        // A key out of place or a value that is no number shows a zero; the race value keeps
        // what it held and follows the edit at the next save.
        const bool numeric = matches && IsNumericText(value);
        switch (k) {
        case kLaps:
            if (numeric)
                m_race.m_raceLaps = LapsFrom(value);
            m_params[kLaps] = numeric ? value : "0";
            break;
        case kLength:
            if (numeric)
                m_race.m_trackLength = FloatFrom(value);
            m_params[kLength] = numeric ? FormatC("%.3f", ParseDoubleC(value)) : "0";
            break;
        case kDuration:
            if (numeric)
                g_SessionDuration = FloatFrom(value);
            m_params[kDuration] = numeric ? value : "0";
            break;
        default:
            if (numeric)
                m_race.m_breakoutSec = FloatFrom(value);
            m_params[kBreakout] = numeric ? FormatC("%.3f", ParseDoubleC(value)) : "0.0";
            break;
        }
    }
}

// Besides writing both files, this sets the race values from the parameter texts, so that store
// and "NAME.DAT" agree. Without a list name it returns before doing either, which is why the edit
// handlers set the race values themselves before calling it.
void CAssignModel::SaveAssignment()
{
    if (m_strName.empty())
        return;
    const int csvError = WriteAssignCsv(AssignFilePath(m_strName, ".CSV"), m_rows);

    CrLfText dat;
    for (int k = 0; k < 4; ++k) {
        const std::string &text = m_params[static_cast<std::size_t>(k)];
        const bool numeric = IsNumericText(text);
        const std::string key = std::string(kDatKeys[k]) + ",";
        switch (k) {
        case kLaps:
            m_race.m_raceLaps = numeric ? LapsFrom(text) : 0;
            dat.Line(key + (numeric ? text : "0"));
            break;
        case kLength:
            // Unlike the other three, a length that is no number does not become zero: the race
            // value stays and is written instead, 0.5 as "Length,0.500".
            if (numeric)
                m_race.m_trackLength = FloatFrom(text);
            dat.Line(numeric ? key + text : FormatC("Length,%.3f", m_race.m_trackLength.load()));
            break;
        case kDuration:
            g_SessionDuration = numeric ? FloatFrom(text) : 0.0f;
            dat.Line(key + (numeric ? text : "0"));
            break;
        default:
            m_race.m_breakoutSec = numeric ? FloatFrom(text) : 0.0f;
            dat.Line(key + (numeric ? text : "0"));
            break;
        }
    }
    const int datError = WriteFileAtomically(AssignFilePath(m_strName, ".DAT"), dat.Text());
    // Every cell edit saves: on a full disk one box tells of it, the first file's failure, and
    // none follows until a save has worked again.
    if (csvError == 0 && datError == 0) {
        m_saveFailureTold = false;
        return;
    }
    // The exchange sets the flag and tests its former value in one step: the first failure finds
    // false and goes on to the box, the next finds true and returns.
    if (std::exchange(m_saveFailureTold, true))
        return;
    if (csvError != 0)
        ShowMessageBox(TextSaveErrorText(csvError), "Tavrick", MB_OK, MB_ICONERROR);
    else
        ShowMessageBox(FileErrorText(datError));
}

// The text is kept as typed even when it is no number. The race laps then stay until
// SaveAssignment, which sets them to 0 if a list is named.
void CAssignModel::OnKillFocusLaps(const std::string &text)
{
    m_params[kLaps] = text;
    if (IsNumericText(text))
        m_race.m_raceLaps = LapsFrom(text);
    SaveAssignment();
}

void CAssignModel::OnKillFocusLength(const std::string &text)
{
    if (IsNumericText(text)) {
        const double length = ParseDoubleC(text);
        // The race value first takes the full number, but a save with a named list sets it again
        // from the text of three decimals: 0.12345 ends as 0.123.
        m_race.m_trackLength = static_cast<float>(length);
        m_params[kLength] = FormatC("%.3f", length);
    } else {
        // Rejected input is replaced by the length in force, so the save below finds a numeric
        // text.
        m_params[kLength] = FormatC("%.3f", m_race.m_trackLength.load());
    }
    SaveAssignment();
}

void CAssignModel::OnKillFocusDuration(const std::string &text)
{
    if (IsNumericText(text)) {
        const double minutes = RoundToPrecision(ParseDoubleC(text), 1);
        // Both durations must be set here, since LoadParams and SaveAssignment touch
        // g_SessionDuration alone.
        g_SessionDuration = static_cast<float>(minutes);
        m_race.m_raceDuration = static_cast<float>(minutes);
        m_params[kDuration] = FormatC("%.1f", minutes);
    } else {
        m_params[kDuration] = FormatC("%.1f", g_SessionDuration.load());
    }
    SaveAssignment();
}

void CAssignModel::OnKillFocusBreakout(const std::string &text)
{
    // Stored first, so that a text that is no number stays visible as typed; a number then
    // replaces it in three decimals, 5 as "5.000".
    m_params[kBreakout] = text;
    if (IsNumericText(text)) {
        const double seconds = ParseDoubleC(text);
        m_race.m_breakoutSec = static_cast<float>(seconds);
        m_params[kBreakout] = FormatC("%.3f", seconds);
    }
    SaveAssignment();
}
