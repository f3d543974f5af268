#pragma once

#include "engine/resultsfiles.h"
#include "links/rmonitorfeed.h"
#include "platform/appmessages.h"

#include <QWidget>

#include <map>

class QTimer;
class QtMessageTarget;

// Timers of the Timing page.
inline constexpr int kTimerOneSecond = 7001;
inline constexpr int kTimerFtpFeed = 7011;

// The Timing page (tab 2): runs the session. It owns the page's timers (the one-second timer
// keeps the decoder polled from the moment the main window has connected it, and the recovery
// file current while a session is timed), the session's results files, and the RMonitor feed
// with its server, whose socket events it routes to the feed.
class CDlgTiming : public QWidget, public CResultsFilePage
{
public:
    static constexpr int kDialogId = 132;

    explicit CDlgTiming(QWidget *parent = nullptr);
    ~CDlgTiming() override;

    // Starts the timer, or restarts it with the new interval when it runs.
    void SetTimer(int id, int milliseconds);
    // The interval of a running timer, -1 when it does not run.
    int TimerInterval(int id) const;

    // (Re)starts the FTP feed's timer with "FtpXmlUpdateInterval" seconds.
    void StartFtpTimer();

    // What the main window hands on: new crossings, a status report and the error counters
    // of the decoder link.
    void OnPassingsChanged();
    void UpdateFlagButtons();
    void OnDecoderErrors();

    // The RMonitor server on "RMonitor"/"Port"; false when it cannot listen there.
    bool StartRMonitorServer();
    void StopRMonitorServer();
    CRMonitorFeed &RMonitorFeed() { return m_rmonFeed; }

    // The results file in hand (m_strResultsPath) and the recovery file.
    CResultsFiles &ResultsFiles() { return m_resultsFiles; }
    bool ReadResultsFile(bool merge);

    // What the results files need of the page.
    int DecoderType() const override;
    std::uint32_t DecoderSequence() const override;
    void ClearPlaceGrid() override;
    void ClearCrossingGrids() override;
    void GrowAllCrossingsGrid(std::size_t crossingsRead) override;
    void RebuildQualifyingOrder() override;

private:
    void OnTimer(int id);
    LRESULT OnMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam);

    QtMessageTarget *m_target;
    std::map<int, QTimer *> m_timers;
    CRMonitorFeed m_rmonFeed;
    CResultsFiles m_resultsFiles;
};
