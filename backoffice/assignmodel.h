#pragma once

#include "backoffice/assigncsv.h"
#include "backoffice/assignoutputs.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

class CRaceData;
class MessageTarget;

// The Assign page without its window: the list of lists that its list box shows, the rows of
// its assignment grid, its four race-parameter edits and its title, with the rules that take
// them over into the race data store and the list's two files. The page shows what this holds
// and forwards the operator's actions to it, by the grid's own rows and columns: row 0 is the
// heading row, rows 1 and up the assignments; column 0 is "Index", columns 1 to 7 the fields.
//
// Everything runs on the user-interface thread. What touches the race data store takes the
// "VKTRaceData" mutex; message boxes go through the platform's hook with the mutex released.
class CAssignModel
{
public:
    enum Column { kIndex, kTxId, kCarNumber, kLastName, kFirstName, kMisc, kBackupTxId, kQualifyTime };
    static constexpr int kColumnCount = 8;
    enum Param { kLaps, kLength, kDuration, kBreakout };

    explicit CAssignModel(CRaceData &race, CAssignOutputs *outputs = nullptr);
    CAssignModel(const CAssignModel &) = delete;
    CAssignModel &operator=(const CAssignModel &) = delete;

    // The database mode's entries: one per moto of the chosen back-office event, as the
    // back-office database groups them; without a listing no motos are listed.
    using MotoListing = std::function<std::vector<std::string>()>;
    void SetMotoListing(MotoListing listing) { m_motoListing = std::move(listing); }
    // Where a take-over while timing posts WM_DECODER_PASSINGS, so that the session follows
    // the crossings scored again (its inbox); none by default.
    void SetNoticeTarget(MessageTarget *target) { m_noticeTarget = target; }

    // List 1099: the lists in natural order (file mode) or the motos (database mode).
    const std::vector<std::string> &Entries() const { return m_entries; }
    int Selection() const { return m_selection; } // -1: nothing selected
    // The entry equal to the text without regard to letter case, or -1.
    int FindEntry(const std::string &text) const;
    void RefreshAssignmentList();
    bool AssignFolderChanged() const;
    // Timer 7013: when the folder changed, the list is refilled with the current list
    // selected again; true when it was.
    bool OnRefreshTimer();
    // The operator chose entry `index` (-1: none): the current list is tidied and saved, then
    // the chosen entry is taken over.
    void OnSelChangeAssignList(int index);
    // The list of the name (without regard to letter case) chosen as the operator chooses it,
    // in file mode; false when the folder holds none of that name.
    bool ChooseList(const std::string &name);
    void LoadSelectedAssignment();

    // The grid.
    static const char *ColumnHeading(int col);
    int GetRowCount() const { return static_cast<int>(m_rows.size()) + 1; }
    std::string GetItemText(int row, int col) const;
    bool IsEditable() const { return m_bEditable; }
    // The end of an in-place edit of a cell, with the text the operator left in it: the checks
    // of its column, then the take-over. True when the text was a transponder that another row
    // holds and the cell was emptied: the page then puts the focus on (row, 1) and posts
    // WM_DUPLICATE_TX to itself, whose handler calls OnDuplicateTx.
    bool OnEndEdit(int row, int col, const std::string &text);
    // A change of the grid alone (a paste, the Delete key): nothing is taken over; the text
    // reaches the files at the next save. A row one past the last is appended.
    void SetItemText(int row, int col, const std::string &text);
    // Enter with the focus cell in `focusRow`: the row whose "Trns ID" cell takes the focus
    // (a new row when the last one has anything in it), or -1 when the focus stays.
    int OnOK(int focusRow);
    // Delete Row on the rows of the range selected at the right click (-1: none).
    void OnDeleteRow(int firstRow, int lastRow);
    // A click on a heading: the rows sorted by that column's texts, empty texts last.
    void SortByColumn(int col, bool ascending);
    bool IsDuplicateTx(int row) const;
    void StoreGridInAssignments();
    void OnCellEdited(int row, int col);
    // Use Qualify: the session's best laps into the "Qualify Time" column, then a take-over.
    void ApplyQualifyTimes();
    void OnDuplicateTx() const;
    void ResetAssignGrid();

    // The race-parameter edits (laps 1139, length 1193, duration 1243, breakout 1255).
    const std::string &ParamText(Param param) const { return m_params[param]; }
    // The focus left the edit with the text in it: taken over and saved.
    void OnKillFocusLaps(const std::string &text);
    void OnKillFocusLength(const std::string &text);
    void OnKillFocusDuration(const std::string &text);
    void OnKillFocusBreakout(const std::string &text);

    // The page.
    const std::string &Title() const { return m_title; }
    const std::string &Name() const { return m_strName; } // the current list, or empty
    bool IsLoaded() const { return m_bLoaded; }
    void OnPageShown() { RefreshAssignmentList(); }
    void OnPageHidden();

    // The list's files.
    void SaveAssignment();
    void LoadAssignment();
    // Delete: the current list's files, after the operator's Yes; refused while timing.
    void OnDelete() { DeleteList(m_strName); }
    // The same for any list of the folder; only the current list is refused while timing.
    void DeleteList(const std::string &name);
    // The list the Delete Assignments dialog must keep: the current list while a session is
    // timed, else none.
    std::string TimedListName() const { return IsTimed() ? m_strName : std::string(); }
    // After the Delete Assignments dialog ended with OK: the list it kept current, or empty.
    void OnDeleteMultipleDone(const std::string &keptName);

private:
    bool IsTimed() const;
    void TakeOverWhileTimed();
    void RefreshRacersFromWorkingList();
    void PostPassingsChanged() const;
    void EnsureOneRow();
    void RemoveEmptyRows();
    bool IsRowEmpty(int row, bool blanksCount) const;
    std::string &Cell(int row, int col) { return m_rows[static_cast<std::size_t>(row - 1)][col - 1]; }
    const std::string &Cell(int row, int col) const
    {
        return m_rows[static_cast<std::size_t>(row - 1)][col - 1];
    }
    void LoadParams(const std::string &path);
    void SelectCurrentEntry();

    CRaceData &m_race;
    CAssignOutputs m_noOutputs;
    CAssignOutputs &m_outputs;
    MotoListing m_motoListing;
    MessageTarget *m_noticeTarget = nullptr;

    std::vector<std::string> m_entries;
    int m_selection = -1;
    std::vector<AssignRow> m_rows;
    std::array<std::string, 4> m_params;
    std::string m_title;
    std::string m_strName;
    bool m_bLoaded = false;
    bool m_bEditable = false;
    // A failed save was told of, and no save has worked since.
    bool m_saveFailureTold = false;
};
