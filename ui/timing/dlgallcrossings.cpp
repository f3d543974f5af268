#include "ui/timing/dlgallcrossings.h"

#include "grid/gridctrl.h"
#include "ui/dialogs/gridcolumnwidths.h"
#include "ui/timing/panegrid.h"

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
