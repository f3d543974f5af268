/*
 * Builds a pane's single grid together with the layout that stretches it.
 */
#include "ui/timing/panegrid.h"

#include "grid/gridctrl.h"

#include <QVBoxLayout>

CGridCtrl *AddPaneGrid(QWidget *pane, int dialogId, int gridId)
{
    pane->setObjectName(QStringLiteral("id%1").arg(dialogId));
    // The pane is the parent and deletes the grid; callers only borrow the pointer.
    auto *grid = new CGridCtrl(pane);
    grid->setObjectName(QStringLiteral("id%1").arg(gridId));
    grid->SetDlgCtrlID(gridId);
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->addWidget(grid);
    return grid;
}
