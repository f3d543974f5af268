#pragma once

#include "core/resultscommandpage.h"
#include "core/resultsfilecommands.h"
#include "core/sessioncommands.h"
#include "core/sessionview.h"
#include "engine/resultsfiles.h"
#include "links/crossingoutputs.h"
#include "outputs/sessionoutputs.h"
#include "reports/resultsxmlcopies.h"

#include <chrono>

class CDecoderLink;
class CLapReceiverPort;
class CRaceData;
class CRaceEngine;
class CSignWriter;

// The session a club runs, without a window: its commands and clocks, its results file and
// recovery file with their commands, its live outputs and the outputs of each crossing with
// the lap receiver they feed. The main window owns one and hands it to the Timing page, which
// shows it and forwards to it; tavrick-sh owns one the same way, so that the shell runs what
// the program runs through the same objects.
//
// What the session shows goes to one view, which the page sets while it is there; without one
// nothing is shown and everything else goes on the same.
class Session : private CResultsFilePage, private CResultsCommandPage
{
public:
    Session(CRaceData &race, CRaceEngine &engine, CDecoderLink &link, CSignWriter &sign,
            CLapReceiverPort &lapReceiver);
    ~Session() override;
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // The view the session shows on; null for none.
    void SetView(SessionView *view);

    SessionCommands &Commands() { return m_commands; }
    SessionOutputs &Outputs() { return m_outputs; }
    CResultsFiles &Files() { return m_files; }
    CResultsFileCommands &FileCommands() { return m_fileCommands; }
    CRaceData &Race() { return m_race; }
    CLapReceiverPort &LapReceiver() { return m_lapReceiver; }
    // The session as its results file commands see it, for the conversion of the upload.
    CResultsCommandPage &CommandPage() { return *this; }
    // The decoder's counter as far as its crossings have reached the race data.
    std::uint32_t DecoderSequence() const override;

    // Until the XML copies that the saves asked for are written (they are written on a thread
    // of their own), at most the time given; true when they are.
    bool WaitForXmlCopies(std::chrono::milliseconds timeout) { return m_xmlCopies.WaitUntilWritten(timeout); }

    // WM_LAST_CROSSING: the outputs of the crossing the engine published with the number.
    LRESULT OnLastCrossing(WPARAM number) { return m_crossingOutputs.OnLastCrossing(number); }

private:
    // What the results files need: the decoder's counters from the link, the qualifying
    // order from the race data, the grids from the view.
    int DecoderType() const override;
    std::uint32_t SessionFirstSequence() const override;
    void ClearPlaceGrid() override;
    void ClearCrossingGrids() override;
    void GrowAllCrossingsGrid(std::size_t crossingsRead) override;
    void RebuildQualifyingOrder() override;

    // What the results file commands need, shown on the view.
    CResultsFiles &ResultsFiles() override { return m_files; }
    void SetLabelText(int labelId, const std::string &text) override;
    void SetTitleEdit(const std::string &text) override;
    void SetMainWindowTitle(const std::string &title) override;
    void EnablePaneTab(int index, bool enable) override;
    void SelectPaneTab(int index) override;
    void ResizePlaceGridRows() override;
    void UpdateLapsToGo() override;
    void SetupCrossingPanes() override;
    void SetupResultsPane() override;
    void ResizeResultsRows() override;
    void ExportXmlFile(const std::string &path) override;
    const void *ChooserOwner() const override;
    int RunRecoveryDialog() override;
    void ShowTransponderCheck(bool reset) override;
    void UpdateFtpControls() override;

    CRaceData &m_race;
    CDecoderLink &m_link;
    CLapReceiverPort &m_lapReceiver;
    SessionView m_noView;
    SessionView *m_view = &m_noView;
    SessionOutputs m_outputs;
    CrossingOutputs m_crossingOutputs;
    CResultsFiles m_files;
    ResultsXmlCopies m_xmlCopies;
    CResultsFileCommands m_fileCommands;
    // Last, so that its recovery writes have stopped before the files and outputs go.
    SessionCommands m_commands;
};
