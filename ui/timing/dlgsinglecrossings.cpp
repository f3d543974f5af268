#include "ui/timing/dlgsinglecrossings.h"

#include "grid/gridctrl.h"
#include "ui/dialogs/gridcolumnwidths.h"
#include "ui/timing/panegrid.h"

namespace {

constexpr const char *kWidthsKey = "TRaceSingleGrid";
constexpr int kRows = 10;
constexpr int kColumns = 8;

} // namespace

CDlgSingleCrossings::CDlgSingleCrossings(QWidget *parent)
    : QWidget(parent), m_grid(AddPaneGrid(this, kDialogId, kGridId))
{
    SetupGrid();
}

CDlgSingleCrossings::~CDlgSingleCrossings() = default;

void CDlgSingleCrossings::SetupGrid()
{
    m_grid->DeleteAllItems();
    m_grid->SetFixedRowCount(1);
    m_grid->SetFixedColumnCount(1);
    m_grid->SetRowCount(kRows);
    m_grid->SetColumnCount(kColumns);
    LoadColumnWidths();
}

void CDlgSingleCrossings::ClearGrid()
{
    m_grid->SetRowCount(kRows);
    m_grid->SetFocusCell(1, 1);
    m_grid->EnsureVisible(1, 1);
    m_grid->Refresh();
}

void CDlgSingleCrossings::FillRacerCrossings()
{
    ClearGrid();
}

void CDlgSingleCrossings::FollowLatest()
{
    m_grid->Refresh();
}

void CDlgSingleCrossings::SaveColumnWidths()
{
    SaveGridColumnWidths(*m_grid, kWidthsKey);
}

int CDlgSingleCrossings::LoadColumnWidths()
{
    return LoadGridColumnWidths(*m_grid, kWidthsKey);
}
