// The Timing page's life: its initialisation in order, the messages it handles, the keys of the
// whole page and its destruction.

#include "ui/timing/dlgtiming.h"

#include "engine/options.h"
#include "engine/raceengine.h"
#include "engine/settingsstore.h"
#include "engine/windowmessages.h"
#include "grid/gridctrl.h"
#include "ui/core/optiontable.h"
#include "ui/dialogs/dlgstatistics.h"
#include "ui/dialogs/dlgtranspondercheck.h"
#include "platform/cformat.h"
#include "platform/qt/qtmessagetarget.h"
#include "ui/core/pagehost.h"
#include "resources/resourceids.h"
#include "ui/timing/dlgallcrossings.h"
#include "ui/dialogs/dlglastlap.h"
#include "links/decoderlink.h"
#include "links/signwriter.h"
#include "ui/timing/dlgresultsgrid.h"
#include "ui/timing/dlgsinglecrossings.h"
#include "ui/dialogs/dlgtwotogo.h"
#include "ui/timing/gridimages.h"
#include "widgets/colortabctrl.h"
#include "widgets/styledlabel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

CDlgTiming::CDlgTiming(PageHost &host, QWidget *parent)
    : QWidget(parent),
      m_host(host),
      m_target(new QtMessageTarget(this, [this](std::uint32_t message, WPARAM wParam, LPARAM lParam) {
          return OnMessage(message, wParam, lParam);
      })),
      m_rmonFeed(TheRaceData(), TheRaceEngine()),
      m_resultsFiles(*this, TheRaceData()),
      m_resultsCommands(*this, TheRaceData()),
      m_session(TheRaceData(), TheRaceEngine(), TheDecoderLink(), TheSignWriter(), *this)
{
    setObjectName(QStringLiteral("id%1").arg(kDialogId));
    m_rmonFeed.SetOwner(m_target);
    m_session.SetViewerFeed(&host.Viewers());
    m_session.SetRMonitorFeed(&m_rmonFeed);
    m_session.SetResultsFiles(&m_resultsFiles, &m_resultsCommands);
    OnInitDialog();
}

CDlgTiming::~CDlgTiming()
{
    qApp->removeEventFilter(this);
    if (TheRaceData().m_bQualify)
        SaveQualifyGridWidths();
    else
        SavePlaceGridWidths();
    // The windows without a parent go with the page; each is hidden first, so that the
    // application never counts a window that is being destroyed as open.
    for (QWidget *floating : {static_cast<QWidget *>(m_pTransponderCheck),
                              static_cast<QWidget *>(m_pStatistics),
                              static_cast<QWidget *>(m_pLastLapWnd),
                              static_cast<QWidget *>(m_pTwoToGoWnd)}) {
        if (floating) {
            floating->hide();
            delete floating;
        }
    }
    SetOptionText("Miscl", "SplitterLocation", FormatC("%.3f", static_cast<double>(m_splitterPercent)));
}

void CDlgTiming::OnInitDialog()
{
    BuildControls();
    m_images16 = LoadGridImageList(IDB_GRID_IMAGES_16, 16);
    m_images12 = LoadGridImageList(IDB_GRID_IMAGES_12, 12);
    m_images8 = LoadGridImageList(IDB_GRID_IMAGES_8, 8);
    m_gridPlace->SetImageList(&m_images16);
    BuildLayout();
    m_lblLaps->SetFontName(QStringLiteral("MS Sans Serif")).SetFontSize(14).SetFontBold(true);
    m_lblLap->SetFontName(QStringLiteral("MS Sans Serif")).SetFontSize(12).SetFontBold(true);
    m_lblSessionName->SetFontName(QStringLiteral("MS Sans Serif")).SetFontSize(14).SetFontBold(true);
    SetupPlaceGrid();
    CreatePanes();
    SetFlagIcons();
    ApplyCommandStates();
    ReadCheckBoxOptions();
    StartFtpTimer();
    CreateSplitter();
    // The flag windows wait hidden until the leader reaches their lap.
    m_pLastLapWnd = new CDlgLastLap;
    m_pTwoToGoWnd = new CDlgTwoToGo;
    LoadGridFont();
    // Every key pressed anywhere in the page passes through the one key handler.
    qApp->installEventFilter(this);
    PostAppMessage(m_target, WM_TIMING_LAYOUT, 0, 0);
}

LRESULT CDlgTiming::OnMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SOCKET_EVENT: return m_rmonFeed.OnRMonitorSocketEvent(wParam, lParam);
    case WM_TIMING_LAYOUT: return OnTimingLayout(wParam, lParam);
    case WM_PAGE_SHOWN: return OnPageShown(wParam, lParam);
    case WM_NOTIFY: return OnNotify(wParam, lParam);
    case WM_COMMAND: return OnCommand(wParam);
    default: return 0;
    }
}

LRESULT CDlgTiming::OnPageShown(WPARAM, LPARAM)
{
    setFocus();
    std::string savedClass;
    {
        CRaceData &race = TheRaceData();
        std::lock_guard lock(race.Mutex());
        savedClass = race.m_strSavedClass;
    }
    m_lblSessionName->SetText(QString::fromLatin1(savedClass));
    return 1;
}

void CDlgTiming::OnTitleChanged()
{
    m_resultsCommands.m_strSessionTitle = m_editTitle->text().toLatin1().toStdString();
}

void CDlgTiming::OnOK()
{
    const CellId focus = m_gridPlace->GetFocusCell();
    m_placeSelection.Set(focus.row, focus.col, focus.row, focus.col);
    if (TheRaceData().m_bQualify)
        OnQualifyAssign();
    else
        OnPlaceAssign();
}

bool CDlgTiming::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (widget != this && !isAncestorOf(widget))
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (PreTranslateMessage(key))
        return true;
    // Enter assigns the racer of the place grid's focused row; anywhere else it is left to the
    // control (a cell editor of a pane ends its edit with it). The page never closes on it.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && widget == m_gridPlace) {
        OnOK();
        return true;
    }
    return false;
}

bool CDlgTiming::StartRMonitorServer()
{
    return m_rmonFeed.StartRMonitorServer();
}

void CDlgTiming::StopRMonitorServer()
{
    m_rmonFeed.StopRMonitorServer();
}
