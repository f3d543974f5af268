// The Timing page's life: its initialisation in order, the messages it handles, the keys of the
// whole page and its destruction.

#include "ui/timing/dlgtiming.h"

#include "core/pagehost.h"
#include "engine/raceengine.h"
#include "engine/windowmessages.h"
#include "grid/gridctrl.h"
#include "links/decoderlink.h"
#include "links/signwriter.h"
#include "platform/cformat.h"
#include "options/optiontable.h"
#include "outputs/sessionoutputs.h"
#include "platform/qt/qtmessagetarget.h"
#include "ui/timing/clockband.h"
#include "ui/timing/dialogs/dlglastlap.h"
#include "ui/timing/dialogs/dlgsign.h"
#include "ui/timing/dialogs/dlgstatistics.h"
#include "ui/timing/dialogs/dlgtranspondercheck.h"
#include "ui/timing/dialogs/dlgtwotogo.h"
#include "ui/timing/dlgallcrossings.h"
#include "ui/timing/dlglineup.h"
#include "ui/timing/dlgresultsgrid.h"
#include "ui/timing/dlgsinglecrossings.h"
#include "ui/timing/flagbar.h"
#include "ui/timing/panesplitter.h"
#include "ui/timing/placegrid.h"
#include "ui/timing/timingexports.h"
#include "widgets/colortabctrl.h"
#include "widgets/commandtable.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

CDlgTiming::CDlgTiming(PageHost &host, Session &session, QWidget *parent)
    : QWidget(parent),
      m_host(host),
      m_outputs(session.Outputs()),
      m_target(new QtMessageTarget(this, [this](std::uint32_t message, WPARAM wParam, LPARAM lParam) {
          return OnMessage(message, wParam, lParam);
      })),
      m_session(session),
      m_race(session.Race()),
      m_resultsFiles(session.Files()),
      m_resultsCommands(session.FileCommands()),
      m_sessionCommands(session.Commands())
{
    setObjectName(QStringLiteral("id%1").arg(kDialogId));
    // The page itself takes the focus when it is shown, so that no button does and a stray key
    // goes nowhere.
    setFocusPolicy(Qt::StrongFocus);
    // The page routes the RMonitor slots' events to the feed.
    m_outputs.RMonitorFeed().SetOwner(m_target);
    session.SetView(this);
    OnInitDialog();
}

CDlgTiming::~CDlgTiming()
{
    // The RMonitor server's clients go with the page that routes their events.
    StopRMonitorServer();
    m_outputs.RMonitorFeed().SetOwner(nullptr);
    m_session.SetView(nullptr);
    qApp->removeEventFilter(this);
    if (m_race.m_bQualify)
        SaveQualifyGridWidths();
    else
        SavePlaceGridWidths();
    // The windows without a parent go with the page; each is hidden first, so that the
    // application never counts a window that is being destroyed as open.
    DeleteLineupWindow();
    DeleteTransponderCheck();
    for (QWidget *floating : {static_cast<QWidget *>(m_pSignDlg),
                              static_cast<QWidget *>(m_pStatistics),
                              static_cast<QWidget *>(m_pLastLapWnd),
                              static_cast<QWidget *>(m_pTwoToGoWnd)}) {
        if (floating) {
            floating->hide();
            delete floating;
        }
    }
    Option::SplitterLocation.Set(FormatC("%.3f", static_cast<double>(m_splitter->Percent())));
    // The panes go while the page they report to is whole: the tab control would only let go
    // of them, and a message still posted to one would reach a page that is gone.
    m_paneTabs->DeleteAllTabs();
    delete m_pResultsPane;
    delete m_pSinglePane;
    delete m_pAllPane;
    m_pResultsPane = nullptr;
    m_pSinglePane = nullptr;
    m_pAllPane = nullptr;
}

void CDlgTiming::OnInitDialog()
{
    BuildCommands();
    BuildCrossingCommands();
    m_clocks = new TimingClockBand(*m_commands, this);
    m_flags = new TimingFlagBar(*m_commands, this);
    m_places = std::make_unique<TimingPlaceGrid>(this, this, m_race, &CDlgTiming::PlaceGridCallback,
                                                 &CDlgTiming::QualifyGridCallback,
                                                 reinterpret_cast<LPARAM>(this));
    m_paneTabs = new CColorTabCtrl(this);
    m_paneTabs->setObjectName(QStringLiteral("id%1").arg(kPaneTabsId));
    m_splitter = std::make_unique<PaneSplitter>(this, m_places->Grid(), m_paneTabs);
    connect(m_clocks->TitleEdit(), &QLineEdit::textChanged, this, [this] { OnTitleChanged(); });
    connect(m_clocks->QualifyView(), &QPushButton::clicked, this, [this] { OnQualifyView(); });
    BuildLayout();
    SetupPlaceGrid();
    CreatePanes();
    m_exports = std::make_unique<TimingExports>(*this, m_race);
    ApplyCommandStates();
    ReadCheckBoxOptions();
    StartFtpTimer();
    m_splitter->Create();
    // The flag windows wait hidden until the leader reaches their lap.
    m_pLastLapWnd = new CDlgLastLap;
    m_pTwoToGoWnd = new CDlgTwoToGo;
    LoadGridFont();
    // Every key pressed anywhere in the page, its floating windows or the main window's own
    // controls while it is shown passes through the one key handler.
    qApp->installEventFilter(this);
    PostAppMessage(m_target, WM_TIMING_LAYOUT, 0, 0);
}

LRESULT CDlgTiming::OnMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SOCKET_EVENT: return m_outputs.RMonitorFeed().OnRMonitorSocketEvent(wParam, lParam);
    case WM_TIMING_LAYOUT: return OnTimingLayout(wParam, lParam);
    case WM_PAGE_SHOWN: return OnPageShown(wParam, lParam);
    case WM_NOTIFY:
        return m_splitter->OnNotify(reinterpret_cast<const NotifyHeader *>(lParam)) ? 1 : 0;
    case WM_COMMAND: return OnCommand(wParam);
    default: return 0;
    }
}

LRESULT CDlgTiming::OnPageShown(WPARAM, LPARAM)
{
    setFocus();
    // The session the page shows, not the list the Assign page has chosen since.
    m_clocks->ShowSessionName(m_resultsCommands.SessionName());
    return 1;
}

void CDlgTiming::OnTitleChanged()
{
    m_resultsCommands.m_strSessionTitle = m_clocks->TitleEdit()->text().toLatin1().toStdString();
}

void CDlgTiming::OnOK()
{
    const CellId focus = m_places->Grid()->GetFocusCell();
    m_places->SetSelection(CellRange(focus.row, focus.col, focus.row, focus.col));
    if (m_race.m_bQualify)
        OnQualifyAssign();
    else
        OnPlaceAssign();
}

bool CDlgTiming::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (widget != this && !isAncestorOf(widget) && !IsFloatingWindow(widget->window())
        && !IsInMainWindowOutsidePages(widget))
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (PreTranslateMessage(key))
        return true;
    // Enter assigns the racer of the place grid's focused row; anywhere else it is left to the
    // control (a cell editor of a pane ends its edit with it). The page never closes on it.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && widget == m_places->Grid()) {
        OnOK();
        return true;
    }
    return false;
}

// The page's own windows without a parent: the race director's flags must not wait until the
// operator has clicked back into the page.
bool CDlgTiming::IsFloatingWindow(const QWidget *window) const
{
    for (const QWidget *floating : {static_cast<const QWidget *>(m_pLineup),
                                    static_cast<const QWidget *>(m_pSignDlg),
                                    static_cast<const QWidget *>(m_pTransponderCheck),
                                    static_cast<const QWidget *>(m_pStatistics),
                                    static_cast<const QWidget *>(m_pLastLapWnd),
                                    static_cast<const QWidget *>(m_pTwoToGoWnd)})
        if (floating && floating == window)
            return true;
    return false;
}

// The main window's own controls while the page is shown: its menu bar keeps the keyboard after
// a menu closed with Escape, and the flags must not wait for a second Escape or a click. The
// keys of another page are that page's, also as they go up from it through the windows that
// hold the pages.
bool CDlgTiming::IsInMainWindowOutsidePages(const QWidget *widget) const
{
    if (!isVisible() || widget->window() != window() || widget->isAncestorOf(this))
        return false;
    for (const QWidget *at = widget; at; at = at->parentWidget())
        if (at->parentWidget() == parentWidget())
            return false;
    return true;
}

bool CDlgTiming::StartRMonitorServer()
{
    return m_outputs.RMonitorFeed().StartRMonitorServer(static_cast<int>(Option::RMonitorPort.Get()));
}

void CDlgTiming::StopRMonitorServer()
{
    m_outputs.RMonitorFeed().StopRMonitorServer();
}

CRMonitorFeed &CDlgTiming::RMonitorFeed() const
{
    return m_outputs.RMonitorFeed();
}

