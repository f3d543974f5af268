#pragma once

#include "links/crossingoutputs.h"
#include "links/viewerfeed.h"
#include "platform/appmessages.h"
#include "ui/core/pagehost.h"

#include <QDialog>
#include <QIcon>

class CColorTabCtrl;
class CDlgAssign;
class CDlgSetup;
class CDlgTiming;
class QMenuBar;
class QTimer;
class QtMessageTarget;

inline constexpr std::uint32_t WM_CLOSE = 0x0010;

// Commands of the main menu.
inline constexpr int ID_FILE_EXIT = 32771;

// The main window: it starts and stops the whole program. It holds the three pages in its
// colour tab control, receives every notification the worker threads and the output links
// send to the user interface, connects the decoder once at start, asks the recovery question
// and shuts every link down in order when it closes. It is also the viewer server: the viewer
// feed is its own, pumped from its event loop. It works on the process-wide race data, race
// engine, decoder link, sign writer and lap-receiver port.
//
// Enter and Esc never close it; only a close (the window's close button, "Exit", WM_CLOSE)
// does, and during a timed session only after the operator has confirmed it.
class CDlgMain : public QDialog, public PageHost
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
    int StartViewerServer();
    void StopViewerServer();
    void BroadcastViewerMessage(const CNDKMessage &message);
    void SendRaceState(int toAll, int client);
    void SendViewerMode();
    void SendRunningOrder(int toAll, int client);
    void SendResultsOrder(bool toAll, int client);

    // What the pages are offered.
    ViewerFeed &Viewers() override { return m_viewerFeed; }
    void SetMainWindowTitle(const std::string &title) override;
    bool IsPageShown(int page) const override;
    void UpdateFtpControls() override;
    void ShowTransponderCheck(bool reset) override;
    void ResendRMonitorHeader() override;

    // Handlers of the window messages.
    LRESULT OnDecoderPassings(WPARAM wParam, LPARAM lParam);
    LRESULT OnDecoderNotFound(WPARAM wParam, LPARAM lParam);
    LRESULT OnDecoderHasData(WPARAM wParam, LPARAM lParam);
    LRESULT OnLastCrossing(WPARAM wParam, LPARAM lParam);
    LRESULT OnDecoderStatus(WPARAM wParam, LPARAM lParam);
    LRESULT OnConnectDecoder(WPARAM wParam, LPARAM lParam);
    LRESULT OnDecoderErrors(WPARAM wParam, LPARAM lParam);
    LRESULT OnDecoderLinkLost(WPARAM wParam, LPARAM lParam);
    LRESULT OnSignPortLost(WPARAM wParam, LPARAM lParam);
    // The shutdown; false when the operator chose to stay in the timed session.
    bool OnClose();

    QtMessageTarget *Target() const { return m_target; }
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
    void CreatePages();
    void RestoreWindowRect();
    void SaveWindowRect();
    void LayoutClientArea();
    void DeletePages();

    CColorTabCtrl *m_tabCtrl;
    QMenuBar *m_menuBar;
    QIcon m_hIcon;
    CDlgAssign *m_pAssign = nullptr;
    CDlgTiming *m_pTiming = nullptr;
    CDlgSetup *m_pSetup = nullptr;
    QtMessageTarget *m_target;
    ViewerFeed m_viewerFeed;
    CrossingOutputs m_crossingOutputs;
    QTimer *m_viewerPump;
    bool m_closed = false;
};
