#include "ui/timing/dlgresultsgrid.h"

#include "engine/racedata.h"
#include "grid/gridctrl.h"
#include "ui/dialogs/gridcolumnwidths.h"
#include "ui/timing/panegrid.h"

#include <mutex>

namespace {

constexpr const char *kWidthsKey = "TRaceResultsGrid";

int OfficialCount()
{
    CRaceData &race = TheRaceData();
    std::lock_guard lock(race.Mutex());
    return static_cast<int>(race.m_officialList.GetCount());
}

} // namespace

CDlgResultsGrid::CDlgResultsGrid(QWidget *parent) : QWidget(parent), m_grid(AddPaneGrid(this, kDialogId, kGridId))
{
    SetupGrid();
}

CDlgResultsGrid::~CDlgResultsGrid() = default;

void CDlgResultsGrid::SetupGrid()
{
    CRaceData &race = TheRaceData();
    {
        std::lock_guard lock(race.Mutex());
        if (race.m_officialList.IsEmpty())
            race.BuildOfficialList(false);
    }
    m_grid->DeleteAllItems();
    m_grid->SetFixedRowCount(1);
    m_grid->SetFixedColumnCount(1);
    m_grid->SetRowCount(OfficialCount() + 10);
    m_grid->SetColumnCount(race.m_bQualify ? 6 : 5);
    if (LoadColumnWidths() == 0)
        m_grid->AutoSizeColumns();
}

void CDlgResultsGrid::ResizeRows()
{
    m_grid->SetRowCount(OfficialCount() + 1);
    m_grid->SetFocusCell(1, 1);
    m_grid->EnsureVisible(1, 1);
    m_grid->Refresh();
}

void CDlgResultsGrid::SaveColumnWidths()
{
    SaveGridColumnWidths(*m_grid, kWidthsKey);
}

int CDlgResultsGrid::LoadColumnWidths()
{
    return LoadGridColumnWidths(*m_grid, kWidthsKey);
}
