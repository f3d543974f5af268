#include "ui/timing/dlgallcrossings.h"

#include "engine/options.h"
#include "engine/racedata.h"
#include "grid/gridctrl.h"
#include "ui/dialogs/gridcolumnwidths.h"
#include "ui/timing/panegrid.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

constexpr const char *kWidthsKey = "TRaceAllGrid";
constexpr int kRows = 100;
constexpr int kColumns = 9;

} // namespace

CDlgAllCrossings::CDlgAllCrossings(QWidget *parent) : QWidget(parent), m_grid(AddPaneGrid(this, kDialogId, kGridId))
{
    SetupGrid(true);
}

CDlgAllCrossings::~CDlgAllCrossings() = default;

void CDlgAllCrossings::SetupGrid(bool loadWidths)
{
    m_grid->SetFixedRowCount(1);
    m_grid->SetFixedColumnCount(1);
    m_grid->SetRowCount(kRows);
    m_grid->SetColumnCount(kColumns);
    if (loadWidths && LoadColumnWidths() < 1)
        m_grid->AutoSizeColumns();
}

void CDlgAllCrossings::ClearGrid()
{
    m_grid->SetRowCount(kRows);
    m_grid->EnsureVisible(1, 1);
    m_grid->Refresh();
}

void CDlgAllCrossings::Refill()
{
    m_grid->Refresh();
}

void CDlgAllCrossings::SaveColumnWidths()
{
    SaveGridColumnWidths(*m_grid, kWidthsKey);
}

int CDlgAllCrossings::LoadColumnWidths()
{
    return LoadGridColumnWidths(*m_grid, kWidthsKey);
}

void CDlgAllCrossings::ApplyHideFilters()
{
    // Which rows hide is read under the race-data mutex; the heights are set in a pass of
    // their own once it is released, so that the reader thread never waits on the grid.
    std::vector<bool> hidden;
    {
        CRaceData &race = TheRaceData();
        std::lock_guard lock(race.Mutex());
        hidden.reserve(race.m_crossings.size());
        for (const CrossingRecord &crossing : race.m_crossings)
            hidden.push_back((g_HideDeleted == 1 && crossing.m_bDeleted == 1) ||
                             (g_HideFiltered == 1 && crossing.m_bMinPowerOk == 0));
    }
    const int height = m_grid->GetRowHeight(0);
    const int rows = std::min(static_cast<int>(hidden.size()), m_grid->GetRowCount() - 1);
    for (int row = 1; row <= rows; ++row)
        m_grid->SetRowHeight(row, hidden[static_cast<std::size_t>(row) - 1] ? 0 : height);
    m_grid->Refresh();
}
