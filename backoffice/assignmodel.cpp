// The list of lists, the selection and the grid's rows as the page shows them.

#include "backoffice/assignmodel.h"

#include "backoffice/assignfolder.h"
#include "backoffice/deleteassignments.h"
#include "engine/options.h"
#include "engine/racedata.h"
#include "platform/fileerrors.h"
#include "platform/messagebox.h"

#include <algorithm>
#include <unordered_set>

namespace {

constexpr const char *kPageTitle = "On Track Assign";

} // namespace

// Without outputs the reference is bound to the model's own m_noOutputs, so m_outputs can be used
// without a null check.
CAssignModel::CAssignModel(CRaceData &race, CAssignOutputs *outputs)
    : m_race(race), m_outputs(outputs ? *outputs : m_noOutputs), m_title(kPageTitle)
{
}

int CAssignModel::FindEntry(const std::string &text) const
{
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (EqualNoCase(m_entries[i], text))
            return static_cast<int>(i);
    return -1;
}

// Refills the entries from the source of the current mode. In file mode the current list is
// selected again by name, since its index may have moved, and an entry is loaded only while
// nothing is loaded yet, so a refresh does not replace rows being edited.
void CAssignModel::RefreshAssignmentList()
{
    m_entries.clear();
    m_selection = -1;
    if (g_UseBackOfficeDb) {
        // The motos are listed for choosing; nothing is taken over until one is chosen.
        if (m_motoListing)
            m_entries = m_motoListing();
        return;
    }
    std::vector<std::string> titles = ListAssignmentTitles();
    // Without files the entries stay empty, the selection stays -1 and no load is tried.
    if (titles.empty())
        return;
    SortStrings(titles, true, true);
    m_entries = std::move(titles);
    SelectCurrentEntry();
    if (!m_bLoaded)
        LoadSelectedAssignment();
}

void CAssignModel::SelectCurrentEntry()
{
    m_selection = m_strName.empty() ? -1 : FindEntry(m_strName);
}

bool CAssignModel::AssignFolderChanged() const
{
    const std::vector<std::string> titles = ListAssignmentTitles();
    // A differing count settles it at once. With equal counts a renamed file shows as a title that
    // is not listed: "Heat 3" against the entries "Heat 1" and "Heat 2". A change of letter case
    // alone is no change.
    if (titles.size() != m_entries.size())
        return true;
    std::unordered_set<std::string> listed;
    for (const std::string &entry : m_entries)
        listed.insert(FoldCase(entry));
    return std::any_of(titles.begin(), titles.end(), [&](const std::string &title) {
        return listed.find(FoldCase(title)) == listed.end();
    });
}

bool CAssignModel::OnRefreshTimer()
{
    if (!AssignFolderChanged())
        return false;
    RefreshAssignmentList();
    SelectCurrentEntry();
    return true;
}

// An index outside the entries counts as no selection. At the save m_strName still names the list
// being left, so its rows must be tidied and saved before the load takes over the chosen entry.
void CAssignModel::OnSelChangeAssignList(int index)
{
    m_selection = index >= 0 && index < static_cast<int>(m_entries.size()) ? index : -1;
    if (!m_strName.empty()) {
        RemoveEmptyRows();
        SaveAssignment();
    }
    LoadSelectedAssignment();
}

bool CAssignModel::ChooseList(const std::string &name)
{
    if (g_UseBackOfficeDb || name.empty())
        return false;
    // The refresh comes first, so that the index found below belongs to the entries as they are
    // now.
    RefreshAssignmentList();
    const int index = FindEntry(name);
    if (index < 0)
        return false;
    OnSelChangeAssignList(index);
    return true;
}

// Rows from the second on whose texts are all empty or blank; the first row always stays.
void CAssignModel::RemoveEmptyRows()
{
    // Goes from the bottom up, so that erasing a row does not shift the rows still to be checked.
    for (int row = GetRowCount() - 1; row >= 2; --row)
        if (IsRowEmpty(row, true))
            m_rows.erase(m_rows.begin() + (row - 1));
}

// With blanksCount a text of nothing but white space counts as empty; without it only a text of no
// length does.
bool CAssignModel::IsRowEmpty(int row, bool blanksCount) const
{
    return std::all_of(m_rows[static_cast<std::size_t>(row - 1)].begin(),
                       m_rows[static_cast<std::size_t>(row - 1)].end(), [&](const std::string &text) {
                           return blanksCount ? text.find_first_not_of(" \t\r\n\v\f") == std::string::npos
                                              : text.empty();
                       });
}

const char *CAssignModel::ColumnHeading(int col)
{
    static const char *const headings[kColumnCount] = {
        "Index", "Trns ID", "Racer No.", "Last Name", "First Name", "Misc", "Backup Trns ID", "Qualify Time"};
    return col >= 0 && col < kColumnCount ? headings[col] : "";
}

std::string CAssignModel::GetItemText(int row, int col) const
{
    // The heading row is answered before the range check; ColumnHeading gives an empty text for a
    // column outside the grid.
    if (row == 0)
        return ColumnHeading(col);
    if (row < 0 || row >= GetRowCount() || col < 0 || col >= kColumnCount)
        return {};
    // The index is made from the row's position, so it is right again after a sort or a deletion
    // without being stored.
    if (col == kIndex)
        return std::to_string(row);
    return Cell(row, col);
}

void CAssignModel::SetItemText(int row, int col, const std::string &text)
{
    if (row < 1 || row > GetRowCount() || col <= kIndex || col >= kColumnCount)
        return;
    // With three list rows, row 4 is appended here and then filled; row 5 was refused above, so no
    // gap can arise.
    if (row == GetRowCount())
        m_rows.emplace_back();
    Cell(row, col) = AssignCellText(text);
}

// Leaves only the heading row, so GetRowCount() is 1, and OnEndEdit refuses edits until
// m_bEditable is set again.
void CAssignModel::ResetAssignGrid()
{
    m_rows.clear();
    m_bEditable = false;
}

void CAssignModel::EnsureOneRow()
{
    if (m_rows.empty())
        m_rows.emplace_back();
}

void CAssignModel::OnPageHidden()
{
    if (m_bLoaded)
        SaveAssignment();
    PostPassingsChanged();
}

void CAssignModel::DeleteList(const std::string &name)
{
    if (name.empty())
        return;
    // Worked out once at the start, because OnDelete passes m_strName itself as the name: clearing
    // m_strName below empties the name too, and a later comparison would go wrong.
    const bool current = EqualNoCase(name, m_strName);
    if (current && IsTimed()) {
        ShowMessageBox(name + " cannot be deleted while timing!");
        return;
    }
    if (!ConfirmListsDeletion({name}))
        return;
    if (const int error = DeleteAssignmentFiles(name))
        ShowMessageBox(FileErrorText(error));
    // Cleared before the refresh, so that the refresh does not look for the deleted list to select
    // it.
    if (current)
        m_strName.clear();
    RefreshAssignmentList();
    if (current)
        ForgetCurrentList();
}

// The kept name is set before the refresh, which selects by it. An empty name means that the
// current list was not kept, so the grid, title and parameters are emptied as well.
void CAssignModel::OnDeleteMultipleDone(const std::string &keptName)
{
    m_strName = keptName;
    RefreshAssignmentList();
    if (m_strName.empty())
        ForgetCurrentList();
}

void CAssignModel::ForgetCurrentList()
{
    // The page shows what it holds: no list, so neither its name nor its race parameters. The
    // race data keeps what the list gave it.
    ResetAssignGrid();
    m_title = kPageTitle;
    m_params = {};
}
