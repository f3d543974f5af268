#pragma once

#include "backoffice/assignoutputs.h"
#include "core/resultscommandpage.h"
#include "core/resultsfilecommands.h"
#include "core/sessioncommands.h"
#include "core/sessionview.h"
#include "engine/racedata.h"
#include "engine/raceengine.h"
#include "engine/resultsfiles.h"
#include "links/crossingoutputs.h"
#include "links/decoderlink.h"
#include "links/lapreceiverport.h"
#include "links/rmonitorserial.h"
#include "links/signwriter.h"
#include "outputs/sessionoutputs.h"
#include "platform/coalescedcall.h"
#include "platform/messageloop.h"
#include "reports/resultsxmlcopies.h"
#include "session/sessionnoticeview.h"

#include <chrono>
#include <memory>

class OptionHandle;
class ToneSink;

// The session a club runs, without a window: its race data and race engine, the decoder link,
// scoreboard writer and lap-receiver port it times and shows with, its commands and clocks,
// its results file and recovery file with their commands, its live outputs and the outputs of
// each crossing. The main window makes one at start and hands it to its pages, the Timing page
// showing it and forwarding to it; tavrick-sh makes one the same way, so that the shell runs
// what the program runs through the same objects. Nothing else reaches what it owns.
//
// The options feed its race data, link and scoreboard writer while it lives. The engine hands
// each crossing the reader scores to the session's own target, on the loop the session is made
// on, where its outputs go out; the reader waits for them (for a while) as it waits for nothing
// else.
//
// It is the one inbox of its parts: the decoder link, the scoreboard writer, the Assign page's
// take-over and the Setup page post their notices to its notice target, never to a window, and
// the session runs what follows each on its loop (sessionnotices.cpp): after new crossings the
// scoreboard, the laps to go with the finish by laps, the line-up and the transponder check;
// the flag buttons and the clocks after a decoder's status; the boxes of a lost decoder or
// scoreboard; the recovery question. So the shell runs every step the program runs. It paces
// the step after new crossings itself, on its loop's clock: at once after a quiet 40 ms, else
// once at the end of the 40 ms, however many crossings came meanwhile; the decoder's error
// counts are shown at the same pace.
//
// What the session shows goes to one view, which the page sets while it is there, and what a
// window shows of the notices to a notice view, which the main window sets; without them
// nothing is shown and everything else goes on the same.
class Session : private CResultsFilePage, private CResultsCommandPage, private CAssignOutputs
{
public:
    // Made on the thread that runs the loop; the decoder link sounds its tones through the sink
    // given, or through the machine's own when none is.
    explicit Session(MessageLoop &loop, std::unique_ptr<ToneSink> tones = nullptr);
    ~Session() override;
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // The view the session shows on; null for none.
    void SetView(SessionView *view);
    // What the window shows of the notices; null for none.
    void SetNoticeView(SessionNoticeView *view);
    // Where the session's parts post their notices (WM_DECODER_PASSINGS and the others of
    // engine/windowmessages.h), from any thread.
    MessageTarget &NoticeTarget() { return m_noticeTarget; }
    // What follows new crossings, as after WM_DECODER_PASSINGS, at the session's pace: for
    // crossings handed to the engine on the loop's own thread, which no decoder announces, and
    // after an option that rescores the log.
    void FollowNewCrossings();
    // New crossings wait for the end of the pace's interval to be followed.
    bool CrossingsWaitingToBeFollowed() const { return m_followCrossings.IsPending(); }
    // An option the operator set (on the Setup page, by the shell's option commands): one that
    // changes how laps count rescores the session, and the outputs and the view follow it, the
    // view's crossings at the pace of new crossings (core/scoringoptions.h).
    void FollowOption(const OptionHandle &option);
    // What a take-over of the assignment list refreshes, the Assign page's and the shell's
    // alike: the view's transponder check, the RMonitor header, the viewers and the scoreboard.
    CAssignOutputs &AssignOutputs() { return *this; }

    SessionCommands &Commands() { return m_commands; }
    SessionOutputs &Outputs() { return m_outputs; }
    CResultsFiles &Files() { return m_files; }
    CResultsFileCommands &FileCommands() { return m_fileCommands; }
    CRaceData &Race() { return m_race; }
    CRaceEngine &Engine() { return m_engine; }
    CDecoderLink &Link() { return m_link; }
    CSignWriter &Sign() { return m_sign; }
    CLapReceiverPort &LapReceiver() { return m_lapReceiver; }
    // The RMonitor serial sender of the session's engine.
    CRMonitorSerialSender &RMonitorSerial() { return m_rmonSerial; }
    // The session as its results file commands see it, for the conversion of the upload.
    CResultsCommandPage &CommandPage() { return *this; }
    // The decoder's counter as far as its crossings have reached the race data.
    std::uint32_t DecoderSequence() const override;

    // The end of the session, when the program ends however it ends: first every write still
    // under way is finished (the last save with its copy for the upload; STOP's autosave copy
    // is on the disk before STOP ends) and, while a session is timed, its recovery file made
    // current, with the crossings since the last tick; then its race data is emptied and its
    // lap-receiver port, RMonitor serial sender and decoder link are closed, in this order.
    void Close();

    // Until the XML copies that the saves asked for are written (they are written on a thread
    // of their own), at most the time given; true when they are.
    bool WaitForXmlCopies(std::chrono::milliseconds timeout) { return m_xmlCopies.WaitUntilWritten(timeout); }

private:
    // WM_LAST_CROSSING from the engine: the outputs of the crossing published with the number.
    LRESULT OnLastCrossing(WPARAM number);
    // A notice of the session's parts.
    LRESULT OnNotice(std::uint32_t message, WPARAM wParam, LPARAM lParam);

    // What the results files need: the decoder's counters from the link, the qualifying
    // order from the race data, the grids from the view.
    int DecoderType() const override;
    std::uint32_t SessionFirstSequence() const override;
    CResultsReadView &ReadView() override { return *m_view; }
    void RebuildQualifyingOrder() override;

    // What the results file commands need; what they show goes to the view.
    CResultsFiles &ResultsFiles() override { return m_files; }
    SessionView &View() override { return *m_view; }
    void UpdateLapsToGo() override;
    XmlCopyTaker PrepareXmlCopy(const std::string &path) override;
    void QueueOnSessionThread(std::function<void()> work) override;

    // What a take-over of the assignment list refreshes (sessionpages.cpp).
    void ShowTransponderCheck(bool reset) override;
    void ResendRMonitorHeader() override;
    void SendRunningOrder() override;
    void SendRaceState() override;
    void ClearBoard() override;
    void RefreshBoard() override;

    CRaceData m_race;
    // Before the engine that sends through it, so that it goes after the engine.
    CRMonitorSerialSender m_rmonSerial;
    CRaceEngine m_engine{m_race};
    CSignWriter m_sign{m_race};
    CLapReceiverPort m_lapReceiver;
    // After what its reader reaches, so that the reader has stopped before they go.
    CDecoderLink m_link;
    SessionView m_noView;
    SessionView *m_view = &m_noView;
    SessionOutputs m_outputs;
    CrossingOutputs m_crossingOutputs;
    // Where the engine sends each crossing it publishes.
    LoopMessageTarget m_crossingTarget;
    SessionNoticeView m_noNoticeView;
    SessionNoticeView *m_noticeView = &m_noNoticeView;
    // Where the session's parts post their notices.
    LoopMessageTarget m_noticeTarget;
    // The pace of the step after new crossings and of the decoder's error counts shown.
    CoalescedCall m_followCrossings;
    CoalescedCall m_errorsShown;
    MessageLoop &m_loop;
    // What work queued on the loop finds while the session lives: it goes after the files,
    // whose writing threads queue work, have ended.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    CResultsFiles m_files;
    ResultsXmlCopies m_xmlCopies;
    CResultsFileCommands m_fileCommands;
    // Last, so that its recovery writes have stopped before the files and outputs go.
    SessionCommands m_commands;
};
