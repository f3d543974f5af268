#pragma once

#include "core/resultscommandpage.h"
#include "core/resultsfilecommands.h"
#include "core/sessionview.h"
#include "engine/resultsfiles.h"
#include "grid/gridlogfont.h"
#include "grid/gridnotify.h"
#include "platform/appmessages.h"
#include "session/session.h"
#include "ui/timing/crossingpanehost.h"
#include "ui/timing/dlgresultsgrid.h"

#include <QWidget>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CColorTabCtrl;
class CDlgAllCrossings;
class CFtpFeed;
class CRMonitorFeed;
class CDlgLastLap;
class CDlgLineup;
class CDlgSign;
class CDlgSingleCrossings;
class CDlgStatistics;
class CDlgTransponderCheck;
class CDlgTwoToGo;
class CommandTable;
class PageHost;
class PaneSplitter;
class QAbstractButton;
class QKeyEvent;
class QTimer;
class QtMessageTarget;
class SessionOutputs;
class TimingClockBand;
class TimingExports;
class TimingFlagBar;
class TimingPlaceGrid;
struct GridDispInfo;

// Timers of the Timing page.
inline constexpr int kTimerOneSecond = 7001;
inline constexpr int kTimerSession = 7007;
inline constexpr int kTimerFtpFeed = 7011;

// Posted by the page to itself once it is initialised, so that the splitter is placed when the
// page has its real size.
inline constexpr std::uint32_t WM_TIMING_LAYOUT = 0x9235;

// The Timing page (tab 2): the operator's desk during a session. Three bands: the lap, session
// and clock displays with their check boxes on top (TimingClockBand); the place grid, the
// splitter and the pane tabs (every crossing, one racer's crossings, the results) in the middle
// (TimingPlaceGrid, PaneSplitter and the panes); the flag buttons with LINEUP and the print
// buttons at the bottom (TimingFlagBar). Every command of the page is a row of its command
// table, from which its button, its key and its enable state are made.
//
// The page shows the session the main window owns and hands it (Session: its commands and
// clocks, shared with tavrick-sh, which runs the same rows of the session's commands as the
// page's buttons and keys, its results files with their commands, and its live outputs: the
// viewers, the RMonitor feed with the server the page runs, the FTP feed and the live
// race-data file), and forwards its commands there. What the session shows comes back
// through the SessionView the page implements. It owns its timers (the one-second timer keeps the decoder polled
// from the moment the main window has connected it, and the recovery file current while a
// session is timed; timer 7011 ticks the FTP feed).
//
// A flag key (F1 to F7) runs its command whether or not its button is enabled, and one key
// handler serves the page and everything in it, and the page's floating windows (line-up,
// sign, transponder check, statistics, last lap, two to go), so that a key never runs its
// command twice and the flags work wherever the focus is.
class CDlgTiming : public QWidget,
                   public SessionView,
                   public CGridOwner
{
public:
    static constexpr int kDialogId = 132;
    static constexpr int kPaneTabsId = 1066;

    // The page's other commands, by the ids of their buttons; the session's commands have theirs
    // in their own description (SessionCommandId).
    static constexpr int kPrintPlaceId = 1031;
    static constexpr int kPrintAllId = 1034;
    static constexpr int kIdCheckId = 1330;
    static constexpr int kScoreboardId = 1109;
    static constexpr int kLapCountdownId = 1141;
    static constexpr int kScrollLockId = 1030;
    static constexpr int kRMonPracticeId = 1192;
    static constexpr int kHideFilteredId = 1260;
    static constexpr int kHideDeletedId = 1342;
    // Commands with a key and no button: the Statistics window and Add Driver.
    static constexpr int kStatisticsCommand = 190;
    static constexpr int kAddDriverCommand = 203;

    CDlgTiming(PageHost &host, Session &session, QWidget *parent = nullptr);
    ~CDlgTiming() override;

    // The parts of the page.
    TimingClockBand &Clocks() const { return *m_clocks; }
    TimingFlagBar &Flags() const { return *m_flags; }
    TimingPlaceGrid &Places() const { return *m_places; }
    PaneSplitter &Splitter() const { return *m_splitter; }
    CDlgAllCrossings &AllPane() const { return *m_pAllPane; }
    CDlgSingleCrossings &SinglePane() const { return *m_pSinglePane; }
    CDlgResultsGrid &ResultsPane() const { return *m_pResultsPane; }
    CColorTabCtrl &PaneTabs() const { return *m_paneTabs; }
    const CommandTable &Commands() const { return *m_commands; }
    // The session the page shows and forwards to.
    Session &ShownSession() { return m_session; }
    // The button of a command, wherever on the page it is.
    QAbstractButton *Button(int id) const;
    QAbstractButton *Button(SessionCommand command) const;
    // The floating windows: made hidden at initialisation, or on first use (null before).
    CDlgLastLap *LastLapWindow() const { return m_pLastLapWnd; }
    CDlgTwoToGo *TwoToGoWindow() const { return m_pTwoToGoWnd; }
    CDlgStatistics *StatisticsWindow() const { return m_pStatistics; }
    CDlgLineup *LineupWindow() const { return m_pLineup; }
    CDlgTransponderCheck *TransponderCheckWindow() const { return m_pTransponderCheck; }
    CDlgSign *SignWindow() const { return m_pSignDlg; }

    // Timers.
    // Starts the timer, or restarts it with the new interval when it runs.
    void SetTimer(int id, int milliseconds);
    void KillTimer(int id);
    // The interval of a running timer, -1 when it does not run.
    int TimerInterval(int id) const;
    // (Re)starts the FTP feed's timer with "FtpXmlUpdateInterval" seconds.
    void StartFtpTimer();
    // The periodic FTP feed of the race data, run from timer 7011.
    CFtpFeed &FtpFeed() const;
    // The live race-data file rewritten, off this thread.
    void WriteLiveRaceData();

    // What the main window hands on: new crossings, a status report and the error counters of
    // the decoder link.
    void OnPassingsChanged();
    void UpdateFlagButtons();
    void OnDecoderErrors();

    // The crossings since the leader last led a lap are re-tagged as caution, or as red-flag,
    // crossings, and the session is rescored.
    void AutoDeleteCautionLaps();
    void AutoDeleteRedFlagLaps();
    // The page's keys, wherever in the page the focus is: true when the key was used.
    bool PreTranslateMessage(QKeyEvent *event);

    // Layout and persistence.
    void LayoutSplitter();
    void MoveSplitter();
    void ResetLayout();
    void LoadGridFont();
    void ResetGridFont();
    void ChooseGridFont();
    const GridLogFont &DefaultGridFont() const { return m_defaultGridFont; }
    void SavePlaceGridWidths() override;
    int LoadPlaceGridWidths();
    void SaveQualifyGridWidths();

    // The place grid, each cell from the callback of the view shown.
    void SetupPlaceGrid();
    static bool PlaceGridCallback(GridDispInfo *info, LPARAM param);
    static bool QualifyGridCallback(GridDispInfo *info, LPARAM param);
    void ClearPlaceGrid() override;
    void ResizePlaceGridRows() override;
    // The place grid's clicks: a click shows the row's racer in the single pane, a right click
    // opens the view's menu, a double click adds a lap for the row's racer while timing runs
    // (or assigns him while stopped).
    LRESULT OnGridNotify(int controlId, GridNotifyHeader *header) override;
    // "Qualify View": the session between race and qualifying, with the scoreboard, the
    // viewers and the RMonitor records following.
    void OnQualifyView();

    // The crossing commands of the all-crossings pane's menu, on the rows it stored when the
    // menu opened (the session's edits, rescored and published), and the place grid's Notes
    // with the Adjust Laps dialog.
    void OnSetPreStart();
    void OnSetGreen();
    void OnSetCaution();
    void OnSetCautionScore();
    void OnSetRedFlag();
    void OnForceCount();
    void OnInsertManualCrossing();
    void OnDeleteCrossing();
    void OnInsertLap();
    void OnDeleteLap();
    void OnInsertFinishFlag();
    void OnDeleteFinishFlag();
    void OnNotes();
    const CommandTable &CrossingCommands() const { return *m_crossingCommands; }

    // The results file in hand (m_strResultsPath) and the recovery file, and the operator's
    // commands on them.
    CResultsFiles &ResultsFiles() { return m_resultsFiles; }
    CResultsFileCommands &ResultsCommands() { return m_resultsCommands; }
    // Reads the file in hand and refreshes the page from it.
    bool ReadResultsFile(bool merge);

    // What the results files show on the page.
    void SessionReplaced() override;
    void CrossingsLogged(std::size_t crossings) override;

    // What the results file commands need of the page.
    void SetLabelText(int labelId, const std::string &text) override;
    void SetTitleEdit(const std::string &text) override;
    void SetMainWindowTitle(const std::string &title) override;
    void EnablePaneTab(int index, bool enable) override;
    void SelectPaneTab(int index) override;
    void SetupCrossingPanes() override;
    void SetupResultsPane() override;
    void ResizeResultsRows() override;
    const void *ChooserOwner() const override;
    int RunRecoveryDialog() override;
    // With reset the Transponder Check window, when there is one, starts again from the working
    // assignments.
    void ShowTransponderCheck(bool reset) override;
    void UpdateFtpControls() override;

    // The clock, the lap displays and the scoreboard refresh.
    void UpdateClockDisplay();
    void UpdateRaceClock();
    void UpdateLapsToGo();
    void UpdateScoreboardOnce();

    // The page's smaller commands: the two prints, the floating windows, the display check
    // boxes, the network refresh and the commands on racers.
    void OnPrintPlace();
    void OnPrintAll();
    void OnIdCheck();
    void OnScoreboard();
    void OnLapCountDown();
    void OnScrollLock();
    void OnRMonPractice();
    void OnHideFiltered();
    void OnHideDeleted();
    // The all-crossings grid's rows of deleted or filtered crossings hidden as the two check
    // boxes say.
    void ApplyHideFilters();
    // The line-up window: made on first use and placed where it was left; with rebuild the
    // line-up is computed again.
    void ShowLineupWindow(bool rebuild) override;
    void DeleteLineupWindow();
    void DeleteTransponderCheck();
    void OnAddDriver();
    void OnPlaceAssign();
    void OnQualifyAssign();

    // The Export menu, through the export commands, and the results XML file.
    void ExportHtmlPlace();
    void ExportHtmlCrossingsSingle();
    void ExportHtmlFinalResults();
    void ExportHtmlFullSession();
    void ExportCsvPlaceGrid();
    void ExportCsvPlace();
    void ExportCsvCrossingsAll();
    void ExportCsvCrossingsSingle();
    void ExportCsvFinalResults();
    void ExportCsvFullSession();
    void OnExportXml();

    // The RMonitor server on "RMonitor"/"Port"; false when it cannot listen there.
    bool StartRMonitorServer();
    void StopRMonitorServer();
    CRMonitorFeed &RMonitorFeed() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Initialisation, in its order.
    void OnInitDialog();
    void BuildCommands();
    void BuildCrossingCommands();
    void BuildLayout();
    void CreatePanes();
    void ReadCheckBoxOptions();

    LRESULT OnMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam);
    // Commands the main window routes to the page: those of the grids' menus, and Open, Merge
    // and Close of the results files.
    LRESULT OnCommand(WPARAM wParam);
    LRESULT OnTimingLayout(WPARAM wParam, LPARAM lParam);
    LRESULT OnPageShown(WPARAM wParam, LPARAM lParam);
    void OnOK();
    // The place grid's columns made as wide as the racers' texts, with the room for them, and
    // the crossings' Name column as wide as their names.
    void FitPlaceGridTexts();
    void GivePlaceGridItsColumns();
    // Whether the window is one of the page's floating windows, whose keys are the page's.
    bool IsFloatingWindow(const QWidget *window) const;
    bool IsInMainWindowOutsidePages(const QWidget *widget) const;
    void OnTitleChanged();
    void OnTimer(int id);

    // What the session's commands show.
    void ApplyCommandStates() override;
    void EnableResultsTab(bool enable) override;
    void ForgetSingleRacer() override;
    void ShowNewSessionName(const std::string &className) override;
    void SetUpGridsForNewSession() override;
    void StartSessionTimer() override;
    void StopSessionTimer() override;
    void RefreshTransponderCheck() override;
    void RefillCrossings() override;
    void ShowNewCrossings() override;
    void ShowRacer(std::int32_t txId) override;
    void Redraw() override;
    void ShowSessionView(bool qualify) override;
    void ShowLaps(const std::string &laps) override;
    void ShowLapOffset(const std::string &offset) override;
    void ShowElapsed(const std::string &total, const std::string &green) override;
    void ShowTimeRemaining(const std::string &text, ClockBackground background) override;
    void ShowTimeRemainingStopped() override;
    void ShowNoClocks() override;
    void ShowLastLapWindow() override;
    void ShowTwoToGoWindow() override;
    void HideLastLapWindow() override;
    void HideTwoToGoWindow() override;
    void HideFlagWindows() override;
    LineupWindowState LineupState() const override;
    void RefreshLineupWindow() override;
    void HideLineupWindow() override;

    // What the results pane asks of the page.
    void PublishOfficialResults();
    void EditRacerNames(std::int32_t txId);
    // The print button under the panes names what it prints: the pane of the tab shown.
    void ShowPrintAllCaption();
    void RedrawAllCrossings() override;
    void CrossingRowChanged(int row) override;
    void ShowFinishFlagMoved(int fromRow, int flagRow) override;
    void RefillSingleRacer() override;
    void SelectPlaceGridRow(int row) override;

    // What the crossing panes need of the page.
    int ShownPaneTab() const;
    void SetPrintPaneText(const std::string &text);
    void MoveFinishFlag(int fromRow, int toRow);

    // The page as its panes see it.
    class PaneHost : public CrossingPaneHost, public ResultsPaneHost
    {
    public:
        explicit PaneHost(CDlgTiming &page) : m_page(page) {}
        int ShownPaneTab() const override { return m_page.ShownPaneTab(); }
        void SetPrintPaneText(const std::string &text) override { m_page.SetPrintPaneText(text); }
        const CommandTable &CrossingCommands() const override { return m_page.CrossingCommands(); }
        void MoveFinishFlag(int fromRow, int toRow) override { m_page.MoveFinishFlag(fromRow, toRow); }
        int DecoderType() const override { return m_page.m_session.Link().m_decoderType.load(); }
        void PublishOfficialResults() override { m_page.PublishOfficialResults(); }
        void EditRacerNames(std::int32_t txId) override { m_page.EditRacerNames(txId); }

    private:
        CDlgTiming &m_page;
    };

    void ApplyGridFont(const GridLogFont &font);
    void SetUpGridsAfterFontChange();

    // Commands of their own windows and of the racers.
    void ShowStatistics();

    // The place grid's notifications.
    void OnPlaceGridClick();
    void OnPlaceGridDoubleClick(int row);
    void OnPlaceGridRightClick(int row);

    PageHost &m_host;
    SessionOutputs &m_outputs;
    QtMessageTarget *m_target;
    std::map<int, QTimer *> m_timers;
    // The main window's session, which the page shows and forwards to, and its race data.
    Session &m_session;
    CRaceData &m_race;
    CResultsFiles &m_resultsFiles;
    CResultsFileCommands &m_resultsCommands;
    SessionCommands &m_sessionCommands;
    std::unique_ptr<CommandTable> m_commands;
    std::unique_ptr<CommandTable> m_crossingCommands;
    TimingClockBand *m_clocks = nullptr;
    TimingFlagBar *m_flags = nullptr;
    std::unique_ptr<TimingPlaceGrid> m_places;
    CColorTabCtrl *m_paneTabs = nullptr;
    std::unique_ptr<PaneSplitter> m_splitter;
    CDlgAllCrossings *m_pAllPane = nullptr;
    CDlgSingleCrossings *m_pSinglePane = nullptr;
    CDlgResultsGrid *m_pResultsPane = nullptr;
    std::unique_ptr<TimingExports> m_exports;
    // Created on first use, with no parent.
    CDlgLineup *m_pLineup = nullptr;
    CDlgSign *m_pSignDlg = nullptr;
    CDlgTransponderCheck *m_pTransponderCheck = nullptr;
    CDlgStatistics *m_pStatistics = nullptr;
    // Made hidden at initialisation, with no parent.
    CDlgLastLap *m_pLastLapWnd = nullptr;
    CDlgTwoToGo *m_pTwoToGoWnd = nullptr;
    GridLogFont m_defaultGridFont;
    PaneHost m_paneHost{*this};
};
