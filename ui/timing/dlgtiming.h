#pragma once

#include "engine/resultsfiles.h"
#include "grid/cellrange.h"
#include "grid/gridlogfont.h"
#include "grid/gridnotify.h"
#include "grid/gridtypes.h"
#include "links/rmonitorfeed.h"
#include "platform/appmessages.h"
#include "ui/core/resultscommandpage.h"
#include "ui/core/resultsfilecommands.h"
#include "ui/core/sessioncommands.h"
#include "ui/core/sessionview.h"

#include <QWidget>

#include <atomic>
#include <cstdint>
#include <map>
#include <string>

class CColorTabCtrl;
class CDlgAllCrossings;
class CDlgLastLap;
class CDlgResultsGrid;
class CDlgSingleCrossings;
class CDlgStatistics;
class CDlgTransponderCheck;
class CDlgTwoToGo;
class CGridCtrl;
class CIconButton;
class PageHost;
class CSplitterBar;
class CStyledLabel;
class QCheckBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;
class QtMessageTarget;
class SplitBandLayout;
struct GridDispInfo;

// Timers of the Timing page.
inline constexpr int kTimerOneSecond = 7001;
inline constexpr int kTimerSession = 7007;
inline constexpr int kTimerFtpFeed = 7011;

// Posted by the page to itself once it is initialised, so that the splitter is placed when the
// page has its real size.
inline constexpr std::uint32_t WM_TIMING_LAYOUT = 0x9235;

// The Timing page (tab 2): the operator's desk during a session. Three bands: the lap, session
// and clock displays with their check boxes on top; the place grid, the splitter and the pane
// tabs (every crossing, one racer's crossings, the results) in the middle; the eight flag
// buttons with LINEUP and the print buttons at the bottom. The flag buttons and their function
// keys drive the session through the flag-state bytes of the race data, start and stop timing
// on the decoder link and send each flag to the scoreboard, the viewers and the RMonitor
// clients. The page owns its timers (the one-second timer keeps the decoder polled from the
// moment the main window has connected it, and the recovery file current while a session is
// timed), the session's results files with their commands, and the RMonitor feed, which it
// forwards to.
//
// A function key acts only while its button is enabled, and one key handler serves the page
// and everything in it, so that a key never runs its command twice.
class CDlgTiming : public QWidget,
                   public CResultsFilePage,
                   public CResultsCommandPage,
                   public SessionView,
                   public CGridOwner
{
public:
    static constexpr int kDialogId = 132;

    // Control ids.
    static constexpr int kPlaceGridId = 1026;
    static constexpr int kPaneTabsId = 1066;
    static constexpr int kSplitterId = 1074;
    static constexpr int kTitleEditId = 1050;

    CDlgTiming(PageHost &host, QWidget *parent = nullptr);
    ~CDlgTiming() override;

    // Timers.
    // Starts the timer, or restarts it with the new interval when it runs.
    void SetTimer(int id, int milliseconds);
    void KillTimer(int id);
    // The interval of a running timer, -1 when it does not run.
    int TimerInterval(int id) const;
    // (Re)starts the FTP feed's timer with "FtpXmlUpdateInterval" seconds.
    void StartFtpTimer();

    // What the main window hands on: new crossings, a status report and the error counters of
    // the decoder link.
    void OnPassingsChanged();
    void UpdateFlagButtons();
    void OnDecoderErrors();

    // The flag buttons.
    void OnPreStart();
    void OnStart();
    void OnCaution();
    void OnCautionScore();
    void OnRedFlag();
    void OnFinish();
    void OnStop();
    void OnContinue();
    // The crossings since the leader last led a lap are re-tagged as caution, or as red-flag,
    // crossings, and the session is rescored.
    void AutoDeleteCautionLaps();
    void AutoDeleteRedFlagLaps();
    // The page's keys, wherever in the page the focus is: true when the key was used.
    bool PreTranslateMessage(QKeyEvent *event);

    // Layout and persistence.
    void LayoutSplitter();
    void MoveSplitter();
    // How far the splitter has been moved from where the bands put it, in pixels.
    int SplitterShift() const;
    void ResetLayout();
    void LoadGridFont();
    void ResetGridFont();
    void ChooseGridFont();
    void SavePlaceGridWidths() override;
    int LoadPlaceGridWidths();
    void SaveQualifyGridWidths();
    int LoadQualifyGridWidths();

    // The place grid, each cell from the callback of the view shown.
    void SetupPlaceGrid();
    static bool PlaceGridCallback(GridDispInfo *info, LPARAM param);
    static bool QualifyGridCallback(GridDispInfo *info, LPARAM param);
    void ClearPlaceGrid() override;
    // Room for every racer: the grid grows in steps of ten rows and never shrinks here.
    void ResizePlaceGridRows() override;
    // The place grid's clicks: a click shows the row's racer in the single pane, a right click
    // opens the view's menu, a double click adds a lap for the row's racer while timing runs
    // (or assigns him while stopped).
    LRESULT OnGridNotify(int controlId, GridNotifyHeader *header) override;
    // "Qualify View": the session between race and qualifying, with the scoreboard, the
    // viewers and the RMonitor records following.
    void OnQualifyView();

    // The results file in hand (m_strResultsPath) and the recovery file, and the operator's
    // commands on them.
    CResultsFiles &ResultsFiles() override { return m_resultsFiles; }
    CResultsFileCommands &ResultsCommands() { return m_resultsCommands; }
    // Reads the file in hand and refreshes the page from it.
    bool ReadResultsFile(bool merge);

    // What the results files need of the page.
    int DecoderType() const override;
    std::uint32_t DecoderSequence() const override;
    void ClearCrossingGrids() override;
    void GrowAllCrossingsGrid(std::size_t crossingsRead) override;
    void RebuildQualifyingOrder() override { m_rmonFeed.RebuildQualifyingOrder(); }

    // What the results file commands need of the page.
    void SetLabelText(int labelId, const std::string &text) override;
    void SetTitleEdit(const std::string &text) override;
    void SetMainWindowTitle(const std::string &title) override;
    void ResetTransponderCheck() override;
    void EnablePaneTab(int index, bool enable) override;
    void SelectPaneTab(int index) override;
    void SetupCrossingPanes() override;
    void SetupResultsPane() override;
    void ResizeResultsRows() override;
    void ExportXmlFile(const std::string &path) override;
    const void *ChooserOwner() const override;
    int RunRecoveryDialog() override;
    // With reset the Transponder Check window, when there is one, starts again from the working
    // assignments.
    void ShowTransponderCheck(bool reset) override;
    void UpdateFtpControls() override;

    // The clock, the lap displays and the scoreboard refresh.
    void UpdateClockDisplay();
    void UpdateRaceClock();
    void UpdateLapsToGo() override;
    void UpdateScoreboardOnce();

    // The RMonitor server on "RMonitor"/"Port"; false when it cannot listen there.
    bool StartRMonitorServer();
    void StopRMonitorServer();
    CRMonitorFeed &RMonitorFeed() { return m_rmonFeed; }
    void SendRMonitorSessionStart() { m_rmonFeed.SendRMonitorSessionStart(); }
    void ResendRMonitorHeader() { m_rmonFeed.ResendRMonitorHeader(); }
    void SendRMonitorCompetitors() { m_rmonFeed.SendRMonitorCompetitors(); }
    void SendRMonitorRaceInfoAll(int place) { m_rmonFeed.SendRMonitorRaceInfoAll(place); }
    void SendRMonitorQualInfoAll(int place) { m_rmonFeed.SendRMonitorQualInfoAll(place); }
    void SendRMonitorHeartbeat(int lapsToGo, const std::string &timeToGo,
                               const std::string &timeOfDay, const std::string &raceTime)
    {
        m_rmonFeed.SendRMonitorHeartbeat(lapsToGo, timeToGo, timeOfDay, raceTime);
    }

    // The panes and the controls that other windows and the tests reach.
    CDlgAllCrossings *m_pAllPane = nullptr;
    CDlgSingleCrossings *m_pSinglePane = nullptr;
    CDlgResultsGrid *m_pResultsPane = nullptr;
    // Created on first use, with no parent.
    CDlgTransponderCheck *m_pTransponderCheck = nullptr;
    CDlgStatistics *m_pStatistics = nullptr;
    // Made hidden at initialisation, with no parent.
    CDlgLastLap *m_pLastLapWnd = nullptr;
    CDlgTwoToGo *m_pTwoToGoWnd = nullptr;


    GridImageList m_images16;
    GridImageList m_images12;
    GridImageList m_images8;

    QCheckBox *m_chkHideDeleted;
    QCheckBox *m_chkHideFiltered;
    CStyledLabel *m_lblTimeRemaining;
    QLabel *m_lblLapOffset;
    QSpinBox *m_spinLapOffset;
    CStyledLabel *m_lblSessionName;
    QCheckBox *m_chkRMonPractice;
    QPushButton *m_btnRefreshNetwork;
    QPushButton *m_btnIdCheck;
    QCheckBox *m_chkLapCountdown;
    QPushButton *m_btnLineup;
    QPushButton *m_btnPrintAll;
    QPushButton *m_btnPrintPlace;
    QPushButton *m_chkScoreboard;
    QPushButton *m_chkQualifyView;
    CColorTabCtrl *m_paneTabs;
    QLineEdit *m_editTitle;
    CStyledLabel *m_lblLap;
    CStyledLabel *m_lblLaps;
    QCheckBox *m_chkScrollLock;
    CStyledLabel *m_lblElapsedTotal;
    CStyledLabel *m_lblElapsedGreen;
    CGridCtrl *m_gridPlace;
    QWidget *m_splitterMark; // the hidden static the splitter is laid over
    CSplitterBar *m_splitter = nullptr;
    float m_splitterPercent = 0.0f;
    int m_bLaidOut = 0;

    CIconButton *m_btnStart;
    CIconButton *m_btnStop;
    CIconButton *m_btnCaution;
    CIconButton *m_btnRedFlag;
    CIconButton *m_btnCautionScore;
    CIconButton *m_btnPreStart;
    CIconButton *m_btnFinish;
    CIconButton *m_btnContinue;

    // The place-grid cell that the place and qualify commands act on.
    CellRange m_placeSelection{-1, -1, -1, -1};
    GridLogFont m_defaultGridFont;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Initialisation, in its order.
    void OnInitDialog();
    void BuildControls();
    void BuildLayout();
    void CreatePanes();
    void SetFlagIcons();
    void ReadCheckBoxOptions();
    void CreateSplitter();

    LRESULT OnMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam);
    LRESULT OnNotify(WPARAM wParam, LPARAM lParam);
    // Commands of the place grid's menus.
    LRESULT OnCommand(WPARAM wParam);
    LRESULT OnTimingLayout(WPARAM wParam, LPARAM lParam);
    LRESULT OnPageShown(WPARAM wParam, LPARAM lParam);
    void OnSize();
    void OnOK();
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
    void HideFlagWindows() override;

    void ApplyGridFont(const GridLogFont &font);
    void SetUpGridsAfterFontChange();

    // Commands of their own windows and of the results files.
    void ShowLineupWindow(bool rebuild) override;
    void ShowStatistics();
    void OnAddDriver();
    void OnPlaceAssign();
    void OnQualifyAssign();
    void WriteLiveRaceData() override;

    // The place grid's notifications.
    void OnPlaceGridClick();
    void OnPlaceGridDoubleClick(int row);
    void OnPlaceGridRightClick();
    // The racer of a place-grid row of the view shown, 0 for an empty row. The caller holds the
    // race-data mutex.
    std::int32_t PlaceGridRacer(int row) const;

    PageHost &m_host;
    QtMessageTarget *m_target;
    std::map<int, QTimer *> m_timers;
    CRMonitorFeed m_rmonFeed;
    CResultsFiles m_resultsFiles;
    CResultsFileCommands m_resultsCommands;
    SessionCommands m_session;
    SplitBandLayout *m_middleBand = nullptr;
    // The view the place grid shows: its callback was chosen for the qualifying order.
    bool m_bQualifyView = false;
};
