// Reading a results or recovery file back into the race data store. The crossings and their
// flags are the authority: after reading, the session is rebuilt by rescoring the log, and the
// standings and official rows mostly bring back names, adjustments and qualifying times. The
// file is parsed before the race-data mutex is taken; only what it holds is applied under it.

#include "engine/options.h"
#include "engine/resultsfileparse.h"
#include "engine/resultsfiles.h"

#include "platform/cformat.h"
#include "platform/fileerrors.h"
#include "platform/files.h"
#include "platform/messagebox.h"
#include "platform/patchedfile.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// The transponders logged at one tick: a few as a rule, any number in a file of one tick.
class TransponderSet
{
public:
    // True when the transponder was not in the set yet.
    bool Insert(std::int32_t txId)
    {
        if (m_many)
            return m_many->insert(txId).second;
        if (std::find(m_few.begin(), m_few.end(), txId) != m_few.end())
            return false;
        m_few.push_back(txId);
        if (m_few.size() > kFew) {
            m_many = std::make_unique<std::unordered_set<std::int32_t>>(m_few.begin(), m_few.end());
            m_few.clear();
        }
        return true;
    }
    void Clear()
    {
        m_few.clear();
        m_many.reset();
    }

private:
    static constexpr std::size_t kFew = 32;
    std::vector<std::int32_t> m_few;
    std::unique_ptr<std::unordered_set<std::int32_t>> m_many;
};

// Applies a parsed file to the store; the caller holds the race-data mutex.
class ResultsApplier
{
public:
    // The crossings are taken out of the parsed file.
    ResultsApplier(CRaceData &race, CResultsFiles &files, ParsedResultsFile &parsed)
        : m_race(race), m_files(files), m_parsed(parsed)
    {
    }

    void Headers();
    void Standings();
    void Official();
    void Crossings(std::size_t alreadyLogged);
    // After the crossings: those set aside, in their places of the file's log, or by their
    // times among the merged ones.
    void SetAside(bool merge);
    void Notes();

    std::size_t CrossingsRead() const { return m_crossingsRead; }

private:
    // Where a crossing read goes: at the end of the log, nowhere (it is logged already), or in
    // among the logged crossings. One that goes at the end is noted as logged.
    enum class Placement { End, Logged, Among };
    Placement PlacementOf(const CrossingRecord &crossing);
    void PlaceCrossing(const CrossingRecord &crossing);
    // A passing is in the log: the latest tick logged moves on to its time when later.
    void Logged(std::int64_t time, std::int32_t txId);

    CRaceData &m_race;
    CResultsFiles &m_files;
    ParsedResultsFile &m_parsed;
    std::size_t m_crossingsRead = 0;
    std::int64_t m_latestLogged = 0;
    // The transponders of the log's passings at the latest tick: a passing at an earlier tick
    // is sought in the log itself.
    TransponderSet m_atLatest;
    // The first place a merged crossing went in among the logged ones.
    std::optional<std::size_t> m_firstInserted;
};

void ResultsApplier::Headers()
{
    g_TicksPerSecond = m_parsed.zarnTicks ? 65536 : 16000;
    if (m_parsed.sequence)
        m_race.m_nextSeq = *m_parsed.sequence + 1;
    if (m_parsed.classLine) {
        m_files.m_bResultsQualify = m_parsed.classLine->qualify;
        m_race.m_strClass = m_parsed.classLine->name;
    }
    if (m_parsed.raceDate)
        m_race.m_raceDate = *m_parsed.raceDate;
    std::atomic<double> CRaceData::*const times[] = {&CRaceData::m_elapsed, &CRaceData::m_startTime,
                                                     &CRaceData::m_startTimeDec,
                                                     &CRaceData::m_finishTime};
    for (std::size_t i = 0; i < std::size(times); ++i)
        if (m_parsed.times[i])
            m_race.*times[i] = *m_parsed.times[i];
}

void ResultsApplier::Standings()
{
    for (const ParsedResultsFile::StandingsRow &row : m_parsed.standings) {
        if (!row.carNo.empty()) {
            TxAssignment assignment;
            assignment.m_carNo = row.carNo;
            assignment.m_lastName = row.lastName;
            assignment.m_firstName = row.firstName;
            assignment.m_misc = row.misc;
            assignment.m_txId = row.txId;
            assignment.m_qualifyTime = row.qualifyTime;
            m_race.m_assignments.push_back(assignment);
        }
        RacerRecord &racer = m_race.m_racers.At(m_race.FindOrAddRacer(row.txId));
        racer.m_carNo = row.carNo;
        racer.m_firstName = row.firstName;
        racer.m_lastName = row.lastName;
        racer.m_misc = row.misc;
        // Built from the row's names alone, so that reading a file twice gives the same name.
        if (!row.firstName.empty() || !row.lastName.empty())
            racer.m_fullName = (row.firstName.empty() ? std::string() : row.firstName + " ") + row.lastName;
        racer.m_adjust = row.adjust;
        racer.m_qualifyTime = row.qualifyTime;
    }
}

void ResultsApplier::Official()
{
    for (const ParsedResultsFile::OfficialRow &row : m_parsed.official) {
        RacerRecord racer;
        racer.m_carNo = row.carNo;
        racer.m_txId = row.txId;
        racer.m_fullName = row.fullName;
        racer.m_adjust = row.adjust;
        racer.m_misc = row.misc;
        m_race.m_officialList.AddTail(racer);
    }
}

void ResultsApplier::Crossings(std::size_t alreadyLogged)
{
    CrossingArray &log = m_race.m_crossings;
    CrossingArray &rows = m_parsed.crossings;
    m_crossingsRead = alreadyLogged;
    for (const CrossingRecord &entry : log)
        Logged(entry.m_time, entry.m_txId);
    // Rows that all go at the end of an empty log, as a file's rows in their order do, are the
    // log as they stand: taken over whole rather than copied one by one (a long race's log is
    // tens of megabytes).
    std::size_t atEnd = 0;
    if (log.empty()) {
        for (; atEnd < rows.size() && PlacementOf(rows[atEnd]) == Placement::End; ++atEnd)
            ++m_crossingsRead;
        if (atEnd == rows.size()) {
            log = std::move(rows);
            return;
        }
        log.assign(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(atEnd));
    }
    for (auto row = rows.begin() + static_cast<std::ptrdiff_t>(atEnd); row != rows.end(); ++row) {
        PlaceCrossing(*row);
        ++m_crossingsRead;
    }
    if (m_firstInserted)
        m_race.LogChangedFrom(*m_firstInserted);
}

// In time order among the logged crossings; the same transponder at the same time is the same
// passing (a file merged twice adds nothing), while another car in the same tick is kept.
ResultsApplier::Placement ResultsApplier::PlacementOf(const CrossingRecord &crossing)
{
    if (m_crossingsRead == 0 || crossing.m_txId == kFinishMarkerTx || crossing.m_time > m_latestLogged) {
        Logged(crossing.m_time, crossing.m_txId);
        return Placement::End;
    }
    // In the tick of the latest entry nothing is later: the crossing goes at the end unless it
    // is logged already (another car in the same tick is common; no scan for it).
    if (crossing.m_time == m_latestLogged)
        return m_atLatest.Insert(crossing.m_txId) ? Placement::End : Placement::Logged;
    return Placement::Among;
}

void ResultsApplier::PlaceCrossing(const CrossingRecord &crossing)
{
    CrossingArray &log = m_race.m_crossings;
    switch (PlacementOf(crossing)) {
    case Placement::End:
        log.push_back(crossing);
        return;
    case Placement::Logged:
        return;
    case Placement::Among:
        break;
    }
    for (auto entry = log.begin(); entry != log.end(); ++entry) {
        if (entry->m_time == crossing.m_time && entry->m_txId == crossing.m_txId)
            return;
        if (entry->m_time > crossing.m_time && entry->m_txId != kFinishMarkerTx) {
            const auto at = static_cast<std::size_t>(entry - log.begin());
            m_firstInserted = std::min(m_firstInserted.value_or(at), at);
            log.insert(entry, crossing);
            return;
        }
    }
    log.push_back(crossing);
}

void ResultsApplier::Logged(std::int64_t time, std::int32_t txId)
{
    if (time > m_latestLogged) {
        m_latestLogged = time;
        m_atLatest.Clear();
    }
    if (time == m_latestLogged)
        m_atLatest.Insert(txId);
}

void ResultsApplier::SetAside(bool merge)
{
    const CrossingArray &log = m_race.m_crossings;
    std::size_t place = 0;
    for (const SetAsideCrossings::Entry &entry : m_parsed.setAside) {
        // The racer's rows do not name his backup: a crossing set aside as its read does.
        if (entry.crossing.ReadFromBackup())
            for (TxAssignment &assignment : m_race.m_assignments)
                if (assignment.m_txId == entry.crossing.m_txId && assignment.m_backupTxId == 0)
                    assignment.m_backupTxId = entry.crossing.m_readTxId;
        if (!merge) {
            m_race.KeepAside(entry.crossing, std::min(entry.before, log.size()));
            continue;
        }
        // The rows come in time order: one walk of the log places them all.
        const std::int64_t time = entry.crossing.m_time;
        while (place < log.size() &&
               (log[place].m_txId == kFinishMarkerTx || log[place].m_time <= time))
            ++place;
        m_race.KeepAside(entry.crossing, place);
    }
}

void ResultsApplier::Notes()
{
    for (const ParsedResultsFile::NotesRow &row : m_parsed.notes) {
        // The writer turned the note's line breaks into commas.
        std::string &notes = m_race.m_racers.At(m_race.FindOrAddRacer(row.txId)).m_notes;
        for (std::size_t i = 0; i < row.pieces.size(); ++i) {
            if (i > 0)
                notes += "\r\n";
            notes += row.pieces[i];
        }
    }
}

} // namespace

bool CResultsFiles::ReadResultsFile(bool merge)
{
    std::string contents;
    const std::string path = ResolvePathNoCase(m_strResultsPath);
    const int error = ReadPatchedFile(path, contents);
    if (error == kJournalDoesNotFit) {
        // Read without the journal the file may be a mix (a counter ahead of its rows): nothing
        // here offers that.
        ShowMessageBox("\"" + m_strResultsPath + "\" was not read: \"" + PatchJournalPath(path) +
                           "\" beside it holds a rewrite of it that was cut short, and the file "
                           "is in no state of that rewrite (it was changed since, or the journal "
                           "is damaged). The file may be a mix of two states; it is kept as it "
                           "is, with the journal.\nThe session in memory is unchanged.",
                       "Tavrick", MB_OK, MB_ICONWARNING);
        return false;
    }
    if (error == kNotRegularFile) {
        ShowMessageBox("\"" + m_strResultsPath +
                           "\" is not a file that can be read (a pipe or a device).\nThe session "
                           "in memory is unchanged.",
                       "Tavrick", MB_OK, MB_ICONWARNING);
        return false;
    }
    if (error != 0) {
        ShowMessageBox(FileErrorText(error));
        return false;
    }
    ParsedResultsFile parsed;
    if (!ParseResultsFile(contents, parsed)) {
        ShowMessageBox("\"" + m_strResultsPath +
                           "\" is not a results file: it does not begin as one.\nIt was not read, "
                           "and the session in memory is unchanged.",
                       "Tavrick", MB_OK, MB_ICONWARNING);
        return false;
    }
    contents.clear();
    const std::size_t crossingRows = parsed.crossings.size();

    {
        std::lock_guard lock(m_race.Mutex());
        std::size_t alreadyLogged = 0;
        if (merge) {
            alreadyLogged = m_race.m_crossings.size();
        } else {
            m_race.m_assignments.clear();
            m_race.Reset();
            // A results file keeps no track length: the session read is given the one a new
            // session gets, unless the file names its own (a recovery file does), so that its
            // speeds are not 0 on the screen and in every export.
            m_race.m_trackLength = parsed.marks && parsed.marks->parameters
                                       ? parsed.marks->parameters->trackLength
                                       : m_race.m_defaultTrackLength.load();
        }
        m_page.ReadView().SessionReplaced();
        m_race.m_raceDate = RaceDateTime();

        ResultsApplier reader(m_race, *this, parsed);
        reader.Headers();
        reader.Standings();
        reader.Official();
        reader.Crossings(alreadyLogged);
        reader.SetAside(merge);
        reader.Notes();
        m_page.ReadView().CrossingsLogged(reader.CrossingsRead());
    }

    m_race.Rescore(false);
    m_page.RebuildQualifyingOrder();
    {
        std::lock_guard lock(m_race.Mutex());
        for (std::size_t i = 0; i < m_race.m_officialList.GetCount(); ++i) {
            const RacerRecord &racer =
                m_race.m_racers.At(m_race.FindOrAddRacer(m_race.m_officialList[i].m_txId));
            m_race.m_officialList[i].m_validCrossings = racer.m_validCrossings;
        }
    }
    std::string told;
    if (!parsed.complete)
        told = FormatC("The file \"%s\" ends early, inside a section: %i of its crossings read.",
                       m_strResultsPath.c_str(), static_cast<int>(crossingRows));
    if (const auto refused = static_cast<int>(parsed.refusedRows); refused > 0)
        told += (told.empty() ? "" : "\n") +
                FormatC("The file \"%s\" holds %i %s that cannot be a crossing or a racer (a "
                        "transponder 0, -1 or no number): %s left out.",
                        m_strResultsPath.c_str(), refused, refused == 1 ? "row" : "rows",
                        refused == 1 ? "it was" : "they were");
    if (!told.empty())
        ShowMessageBox(told, "Tavrick", MB_OK, MB_ICONWARNING);
    return true;
}
