// The operator's edits of the assignment grid: cell edits with their checks, Enter, Delete Row,
// sorting by a heading and Use Qualify.

#include "backoffice/assignmodel.h"

#include "backoffice/assignnumbers.h"
#include "engine/options.h"
#include "engine/racedata.h"
#include "engine/texthelpers.h"
#include "platform/cformat.h"
#include "platform/messagebox.h"

#include <algorithm>
#include <mutex>
#include <numeric>

namespace {

// What the transponder column's numeric editor lets through: digits only.
std::string DigitsOnly(const std::string &text)
{
    // Signs, points, blanks and letters drop out without a message, so "12a-3" becomes "123" and a
    // text without digits becomes empty.
    std::string digits;
    std::copy_if(text.begin(), text.end(), std::back_inserter(digits),
                 [](char c) { return c >= '0' && c <= '9'; });
    return digits;
}

} // namespace

// Runs when an in-place edit ends. The text is cleaned by the rule of its column, stored in the
// grid and then taken over through OnCellEdited, even when the cell ended up empty. The heading
// row, the "Index" column and a grid that is not editable are refused with nothing changed.
bool CAssignModel::OnEndEdit(int row, int col, const std::string &text)
{
    if (!m_bEditable || row < 1 || row >= GetRowCount() || col <= kIndex || col >= kColumnCount)
        return false;
    std::string &cell = Cell(row, col);
    bool duplicate = false;
    switch (col) {
    case kTxId:
        // The text goes into the cell before the check, because IsDuplicateTx reads the row's
        // number from the grid. A duplicate is cleared again before OnCellEdited, so the take-over
        // never sees it.
        cell = DigitsOnly(text);
        duplicate = IsDuplicateTx(row);
        if (duplicate)
            cell.clear();
        break;
    case kQualifyTime:
        // "12.5" is stored as "12.500"; a text that is not numeric empties the cell.
        cell = IsNumericText(text) ? FormatC("%.3f", ParseDoubleC(text)) : std::string();
        break;
    default:
        cell = AssignCellText(text);
        break;
    }
    OnCellEdited(row, col);
    return duplicate;
}

bool CAssignModel::IsDuplicateTx(int row) const
{
    if (GetRowCount() <= 1 || row < 1 || row >= GetRowCount())
        return false;
    // The numbers are compared, not the texts: 12 and 012 are one transponder.
    const std::int32_t txId = LeadingWholeNumber(Cell(row, kTxId));
    // The row itself is left out, else it would match its own number.
    for (int other = 1; other < GetRowCount(); ++other) {
        const std::string &text = Cell(other, kTxId);
        if (other != row && IsNumericText(text) && LeadingWholeNumber(text) == txId)
            return true;
    }
    return false;
}

void CAssignModel::OnDuplicateTx() const
{
    ShowMessageBox("Duplicate Tx ID!");
}

// With three list rows GetRowCount() is 4: Enter in row 2 gives 3. In row 3, the last, it appends
// a row and gives 4, unless row 3 is empty.
int CAssignModel::OnOK(int focusRow)
{
    if (focusRow < 1 || focusRow >= GetRowCount())
        return -1;
    if (focusRow < GetRowCount() - 1)
        return focusRow + 1;
    // With false a lone blank counts as content, so such a row still gets a new one after it.
    if (IsRowEmpty(focusRow, false))
        return -1;
    m_rows.emplace_back();
    return GetRowCount() - 1;
}

void CAssignModel::OnDeleteRow(int firstRow, int lastRow)
{
    // The heading row is never deleted; an empty range (no selection) deletes nothing.
    firstRow = std::max(firstRow, 1);
    lastRow = std::min(lastRow, GetRowCount() - 1);
    // Grid rows start at 1 and erase takes a half-open range: rows 2 to 3 erase the elements 1 and
    // 2 of m_rows.
    if (firstRow <= lastRow)
        m_rows.erase(m_rows.begin() + (firstRow - 1), m_rows.begin() + lastRow);
    StoreGridInAssignments();
    if (!m_strName.empty())
        SaveAssignment();
    if (IsTimed()) {
        std::lock_guard lock(m_race.Mutex());
        m_race.RestoreAssignments();
        RefreshRacersFromWorkingList();
    }
    // The blank row comes after the store and the save above, so neither of them sees it.
    EnsureOneRow();
    PostPassingsChanged();
}

void CAssignModel::SortByColumn(int col, bool ascending)
{
    if (col < 0 || col >= kColumnCount || m_rows.size() < 2)
        return;
    std::vector<std::string> keys(m_rows.size());
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        keys[i] = GetItemText(static_cast<int>(i) + 1, col);
    std::vector<std::size_t> order(m_rows.size());
    std::iota(order.begin(), order.end(), 0);
    // The grid's text order: by character code, empty texts last whichever way.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const std::string &left = keys[a];
        const std::string &right = keys[b];
        if (left.empty() || right.empty())
            return !left.empty() && right.empty();
        // Descending order swaps the operands instead of negating the result, so equal texts stay
        // unordered and keep their places, as stable_sort needs.
        return ascending ? left < right : right < left;
    });
    std::vector<AssignRow> sorted;
    sorted.reserve(m_rows.size());
    for (std::size_t index : order)
        sorted.push_back(std::move(m_rows[index]));
    m_rows = std::move(sorted);
}

void CAssignModel::ApplyQualifyTimes()
{
    RacerArray racers;
    {
        // The racers are copied under the mutex, and the grid is filled from the copy after its
        // release.
        std::lock_guard lock(m_race.Mutex());
        racers = m_race.m_sortedRacers;
    }
    for (const RacerRecord &racer : racers) {
        for (int row = 1; row < GetRowCount(); ++row) {
            const std::string &tx = Cell(row, kTxId);
            if (!tx.empty() && LeadingWholeNumber(tx) == racer.m_txId) {
                Cell(row, kQualifyTime) =
                    FormatC("%.3f", static_cast<double>(racer.m_bestLap) / g_TicksPerSecond);
                // Only the first row with the racer's transponder gets the time.
                break;
            }
        }
    }
    OnCellEdited(0, 0);
}
