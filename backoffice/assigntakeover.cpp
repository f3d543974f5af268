// Taking the grid over: the saved assignment list of the race data store, and while a session
// is timed the working list, the racers' names and the outputs.

#include "backoffice/assignmodel.h"

#include "backoffice/assignnumbers.h"
#include "engine/options.h"
#include "engine/racedata.h"
#include "engine/windowmessages.h"
#include "platform/appmessages.h"

#include <mutex>

namespace {

constexpr const char *kTitlePrefix = "On Track Assign  - ";

TxAssignment AssignmentFromRow(const AssignRow &row)
{
    TxAssignment assignment;
    assignment.m_txId = LeadingWholeNumber(row[CAssignModel::kTxId - 1]);
    assignment.m_carNo = row[CAssignModel::kCarNumber - 1];
    assignment.m_lastName = row[CAssignModel::kLastName - 1];
    assignment.m_firstName = row[CAssignModel::kFirstName - 1];
    assignment.m_misc = row[CAssignModel::kMisc - 1];
    assignment.m_backupTxId = LeadingWholeNumber(row[CAssignModel::kBackupTxId - 1]);
    assignment.m_qualifyTime = SecondsToTicks(LeadingDecimal(row[CAssignModel::kQualifyTime - 1]));
    return assignment;
}

// The copies of the racers that the place grid, the outputs and the results show take the
// names of the working list too, in the order they have; a copy made under a racer's backup
// transponder gives way to the one of his primary transponder, as in the standings.
void RefreshListNames(const CRaceData &race, RacerList &list)
{
    for (std::size_t i = 0; i < list.GetCount();) {
        TxAssignment assignment;
        if (race.FindAssignment(list[i].m_txId, assignment)) {
            const POSITION first = list.FindPosition(assignment.m_txId);
            if (first && static_cast<std::size_t>(list.IndexOf(first)) < i) {
                list.RemoveAt(list.FindIndex(i));
                continue;
            }
            list[i].TakeAssignment(assignment);
        }
        ++i;
    }
}

} // namespace

bool CAssignModel::IsTimed() const
{
    return m_race.m_bTiming != 0;
}

void CAssignModel::PostPassingsChanged() const
{
    PostAppMessage(m_noticeTarget, WM_DECODER_PASSINGS, 0, 0);
}

void CAssignModel::StoreGridInAssignments()
{
    AssignmentList assignments;
    assignments.reserve(m_rows.size());
    for (const AssignRow &row : m_rows)
        if (!row[kTxId - 1].empty())
            assignments.push_back(AssignmentFromRow(row));
    std::lock_guard lock(m_race.Mutex());
    m_race.m_savedAssignments = std::move(assignments);
}

// The caller holds the race-data mutex.
void CAssignModel::RefreshRacersFromWorkingList()
{
    m_race.RefreshRacerNames();
    RefreshListNames(m_race, m_race.m_displayList);
    RefreshListNames(m_race, m_race.m_officialList);
    m_race.RebuildQualifyingOrder();
}

// The working list is taken before the crossings are scored again: scored under the list they
// replace, a racer's crossings made before the list named his backup transponder would stand
// as a racer of their own.
void CAssignModel::TakeOverWhileTimed()
{
    std::lock_guard lock(m_race.Mutex());
    m_race.RestoreAssignments();
    m_race.Rescore(true);
    RefreshRacersFromWorkingList();
}

void CAssignModel::OnCellEdited(int, int)
{
    StoreGridInAssignments();
    if (IsTimed()) {
        TakeOverWhileTimed();
        m_outputs.ResendRMonitorHeader();
        m_outputs.SendRunningOrder();
        m_outputs.ClearBoard();
        m_outputs.RefreshBoard();
    }
    if (!m_strName.empty())
        SaveAssignment();
    PostPassingsChanged();
}

void CAssignModel::LoadSelectedAssignment()
{
    if (m_selection < 0 || m_selection >= static_cast<int>(m_entries.size())) {
        m_bEditable = false;
        m_bLoaded = true;
        return;
    }
    const std::string entry = m_entries[static_cast<std::size_t>(m_selection)];
    if (!g_UseBackOfficeDb) {
        // A moto entry names no list: the grid and the current list stay.
        m_strName = entry;
        ResetAssignGrid();
        LoadAssignment();
    }
    EnsureOneRow();
    {
        std::lock_guard lock(m_race.Mutex());
        m_race.m_strSavedClass = entry;
        StoreGridInAssignments();
    }
    const bool timed = IsTimed();
    if (timed) {
        TakeOverWhileTimed();
        m_outputs.ShowTransponderCheck(true);
    }
    m_title = kTitlePrefix + entry;
    PostPassingsChanged();
    m_race.RebuildQualifyingOrder();
    m_outputs.SendRunningOrder();
    m_outputs.SendRaceState();
    if (timed) {
        m_outputs.ResendRMonitorHeader();
        m_outputs.ClearBoard();
        m_outputs.RefreshBoard();
    }
    m_bEditable = true;
    m_bLoaded = true;
}
