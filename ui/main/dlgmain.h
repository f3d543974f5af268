#pragma once

#include "core/decodercontrol.h"
#include "core/pagehost.h"
#include "platform/appmessages.h"
#include "platform/qt/qtmessageloop.h"
#include "reports/ftp/uploadserver.h"
#include "session/session.h"
#include "session/sessionnoticeview.h"

#include <QDialog>
#include <QIcon>

#include <functional>
#include <memory>

class CColorTabCtrl;
class CDlgAssign;
class CDlgSetup;
class CDlgTiming;
class CommandTable;
class QMenu;
class QMenuBar;
class QTimer;
class QtMessageTarget;

inline constexpr std::uint32_t WM_CLOSE = 0x0010;
// The desktop asks the program to end (a logout, a shutdown, a kill): it closes as Exit closes
// it, without the race-mode question.
inline constexpr std::uint32_t WM_ENDSESSION = 0x0016;

// Commands of the main menu (the results files' are in core/resultsfilecommands.h).
inline constexpr int ID_FILE_EXIT = 32771;
inline constexpr int ID_FILE_CLEAR_UPLOAD_DIRECTORY = 32842;
inline constexpr int ID_FILE_UPLOAD_RESULTS = 32840;
inline constexpr int ID_FILE_UPLOAD_SETTINGS = 32841;
inline constexpr int ID_OPTIONS_FONT = 32820;
inline constexpr int ID_OPTIONS_RESET_FONT = 32844;
inline constexpr int ID_OPTIONS_RESET_TIMING_PAGE = 32846;
inline constexpr int ID_EXPORT_HTML_PLACE = 32810;
inline constexpr int ID_EXPORT_HTML_CROSSINGS_SINGLE = 32812;
inline constexpr int ID_EXPORT_HTML_FINAL_RESULTS = 32813;
inline constexpr int ID_EXPORT_HTML_FULL_SESSION = 32814;
inline constexpr int ID_EXPORT_CSV_PLACE_GRID = 32845;
inline constexpr int ID_EXPORT_CSV_PLACE = 32815;
inline constexpr int ID_EXPORT_CSV_CROSSINGS_ALL = 32816;
inline constexpr int ID_EXPORT_CSV_CROSSINGS_SINGLE = 32817;
inline constexpr int ID_EXPORT_CSV_FINAL_RESULTS = 32818;
inline constexpr int ID_EXPORT_CSV_FULL_SESSION = 32819;
inline constexpr int ID_EXPORT_XML = 32824;
inline constexpr int ID_HELP_ABOUT = 32794;

// The main window: it starts and stops the whole program. It holds the three pages in its
// colour tab control, shows what the session tells it of the notices its parts post to the
// session (the session runs everything else that follows them, the recovery question
// included), connects the decoder once at start and shuts every link down in order when it
// closes. It makes the session once (Session: its
// race data, engine, decoder link, scoreboard writer and lap-receiver port, its commands,
// files and live outputs, the viewer server pumped from the window's event loop) on the
// window's event loop, where the session's outputs of each crossing run, and hands it to the
// Timing and Setup pages and what they need of it to the Assign page.
//
// Its menu (File, Options, Export, Help) is a command table. Every command of the menu and of
// the pages' context menus, which belong to the window, passes the routing rule first: a
// command of the page shown goes to that page, "&Open Results" and "Merge Results" always to
// the Timing page, brought forward; then the window runs its own handler, when it has one.
//
// Enter and Esc never close it; only a close (the window's close button, "Exit", WM_CLOSE)
// does, and during a timed session only after the operator has confirmed it.
class CDlgMain : public QDialog, public PageHost, public SessionNoticeView
{
public:
    static constexpr int kDialogId = 102;
    static constexpr int kTabControlId = 1000;

    explicit CDlgMain(QWidget *parent = nullptr);
    ~CDlgMain() override;

    // Initialises the window and runs it as the program's main loop until it has closed.
    void DoModal();
    // Everything the window does before the operator sees it, in order: the options, the
    // decoder's connection (posted, so that it runs once the window is up), the pages, the
    // enabled servers, the upload folder, and the window's place from the last run.
    bool OnInitDialog();
    void LoadSettings();

    // The viewer server.
    int StartViewerServer() override;
    void StopViewerServer() override;
    void BroadcastViewerMessage(const CNDKMessage &message);
    void SendRaceState(int toAll, int client);
    void SendViewerMode();
    void SendRunningOrder(int toAll, int client);
    void SendResultsOrder(bool toAll, int client);

    // What the pages are offered.
    SessionOutputs &Outputs() override { return m_session.Outputs(); }
    MessageTarget *SessionNotices() override { return &m_session.NoticeTarget(); }
    ViewerFeed &Viewers() { return m_session.Outputs().Viewers(); }
    // The session the window runs, which the Timing page shows.
    Session &OwnSession() { return m_session; }
    void SetMainWindowTitle(const std::string &title) override;
    bool IsPageShown(int page) const override;
    void UpdateFtpControls() override;
    void PostMenuCommand(int commandId) override;
    void EnableRecoverCommand(bool enable) override;
    bool StartRMonitorServer() override;
    void StopRMonitorServer() override;
    void StopSession() override;
    // The Timing page's FTP timer: for the pages, and after a recovered session.
    void StartFtpTimer() override;

    // What the window shows of the session's notices.
    void ShowNewPassings() override;
    void ShowDecoderStatus() override;
    void ShowDecoderErrors() override;
    void ShowDeviceStatus() override;
    void ShowSignPortLost() override;
    void ShowRecoveringSession() override;

    // A command of the menu or of a page's context menu: routed to the page it belongs to,
    // then handled by the window's own handler when there is one. Always true.
    bool OnCommand(WPARAM wParam, LPARAM lParam);
    const CommandTable &MenuCommands() const { return *m_menuCommands; }
    QMenuBar *MenuBar() const { return m_menuBar; }

    // The menu's handlers.
    void OnFileClearUploadDirectory();
    void OnFileUploadResults();
    void OnFileUploadSettings();
    void OnFileExit();
    void OnOptionsFont();
    void OnOptionsResetFont();
    void OnOptionsResetTimingPage();
    void OnExportXml();
    void OnHelpAbout();

    // The window's own message: the decoder connected once it is up.
    LRESULT OnConnectDecoder(WPARAM wParam, LPARAM lParam);
    // The shutdown; false when the operator chose to stay in the timed session (askInRaceMode:
    // while a session is timed, the operator is asked first).
    bool OnClose(bool askInRaceMode = true);
    // WM_ENDSESSION: the shutdown without the question, once no box or chooser is open.
    void OnEndSession();

    QtMessageTarget *Target() const { return m_target; }
    // New crossings wait to be shown on the pages (the session follows them a few dozen times
    // a second).
    bool PassingsWaitingToBeShown() const { return m_session.CrossingsWaitingToBeFollowed(); }
    // The pages and the tab control that holds them.
    CColorTabCtrl *Tabs() const { return m_tabCtrl; }
    CDlgSetup *SetupPage() const { return m_pSetup; }
    CDlgAssign *AssignPage() const { return m_pAssign; }
    CDlgTiming *TimingPage() const { return m_pTiming; }

protected:
    void accept() override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    LRESULT OnMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam);
    void BuildMenu();
    void BuildMenuCommands();
    QWidget *Page(int page) const;
    void CreatePages();
    // The window's place, kept in the settings beside the options ("Miscl"/"WndTop", "WndLeft",
    // "WndBottom", "WndRight", "Maximized"); a window place is no option.
    static constexpr const char *kPlaceSection = "Miscl";
    void RestoreWindowRect();
    void SaveWindowRect();
    void LayoutClientArea();
    void DeletePages();

    CColorTabCtrl *m_tabCtrl;
    QMenuBar *m_menuBar;
    std::unique_ptr<CommandTable> m_menuCommands;
    QIcon m_hIcon;
    CDlgAssign *m_pAssign = nullptr;
    CDlgTiming *m_pTiming = nullptr;
    CDlgSetup *m_pSetup = nullptr;
    QtMessageTarget *m_target;
    // The window's event loop, where the session's outputs of each crossing run.
    QtMessageLoop m_loop;
    Session m_session;
    LinkDecoderControl m_decoderControl{m_session.Link()};
    CUploadServer m_uploadServer;
    QTimer *m_viewerPump;
    bool m_closed = false;
    bool m_recoverEnabled = true;
};
