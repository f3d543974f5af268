// The Timing page's three bands, the pane tabs under the standings and the splitter between
// the place grid and the panes.

#include "ui/timing/dlgtiming.h"

#include "grid/gridctrl.h"
#include "platform/qt/dialogunits.h"
#include "ui/timing/clockband.h"
#include "ui/timing/dlgallcrossings.h"
#include "ui/timing/dlgresultsgrid.h"
#include "ui/timing/dlgsinglecrossings.h"
#include "ui/timing/flagbar.h"
#include "ui/timing/panesplitter.h"
#include "ui/timing/placegrid.h"
#include "widgets/colortabctrl.h"

#include <QTabBar>
#include <QVBoxLayout>

namespace {

constexpr int kBorder = 5;

} // namespace

void CDlgTiming::BuildLayout()
{
    const QSize border = DialogUnitsToPixels(font(), kBorder, kBorder);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(border.width(), border.height(), border.width(), border.height());
    root->addWidget(m_clocks, 0);
    root->addLayout(m_splitter->Band(), 1);
    root->addWidget(m_flags, 0);
}

void CDlgTiming::CreatePanes()
{
    m_pAllPane = new CDlgAllCrossings(m_paneHost, m_race, m_paneTabs);
    m_paneTabs->AddTab(m_pAllPane, QStringLiteral("All"), -1);
    m_pSinglePane = new CDlgSingleCrossings(m_paneHost, m_race, m_paneTabs);
    m_paneTabs->AddTab(m_pSinglePane, QStringLiteral("Single"), -1);
    m_pResultsPane = new CDlgResultsGrid(m_paneHost, m_race, m_paneTabs);
    m_paneTabs->AddTab(m_pResultsPane, QStringLiteral("Results"), -1);
    // The print button under the panes names what the pane shown prints, however its tab came
    // forward.
    connect(m_paneTabs->TabBar(), &QTabBar::currentChanged, this, [this] { ShowPrintAllCaption(); });
    // The results are there to be looked at once a session has finished or stopped.
    m_paneTabs->EnableTab(2, false);
}

LRESULT CDlgTiming::OnTimingLayout(WPARAM, LPARAM)
{
    // The page is usually hidden behind the Setup page now, and a hidden page's bands are not
    // laid out until it is shown: they are placed at its real size first.
    if (QLayout *root = layout()) {
        root->invalidate();
        root->activate();
    }
    LayoutSplitter();
    return 1;
}

void CDlgTiming::LayoutSplitter()
{
    m_splitter->Layout();
}

void CDlgTiming::MoveSplitter()
{
    m_splitter->Move();
}

void CDlgTiming::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_splitter->OnSize();
}

void CDlgTiming::ResetLayout()
{
    m_splitter->Reset();
    m_places->Grid()->AutoSizeColumns();
    for (CGridCtrl *grid : {m_pAllPane->Grid(), m_pSinglePane->Grid(), m_pResultsPane->Grid()}) {
        grid->AutoSizeColumns();
        grid->Refresh();
    }
    if (QLayout *root = layout())
        root->activate();
    MoveSplitter();
}
