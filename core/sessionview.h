#pragma once

#include "core/raceclock.h"
#include "core/resultscommandpage.h"
#include "engine/resultsfiles.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The line-up window of the Timing page: not made yet, made but hidden, or on the screen.
enum class LineupWindowState
{
    None,
    Hidden,
    Shown,
};

// What the session (its commands, clocks and results files) shows on the Timing page, and
// nothing else: what the session sends and writes goes to its live outputs (SessionOutputs).
// The page implements it; a session run without a window (tavrick-sh) leaves every step as it
// is, for there is nothing to show.
class SessionView : public CResultsReadView
{
public:
    virtual ~SessionView() = default;

    // The commands' enable states have changed: the page puts them on its buttons and keys.
    virtual void ApplyCommandStates() {}
    virtual void EnableResultsTab(bool enable) {}
    // The single pane forgets its racer and shows nothing.
    virtual void ForgetSingleRacer() {}
    // The hidden title edit empties and the session name label shows the class.
    virtual void ShowNewSessionName(const std::string &className) {}
    // The grids' widths saved and the place grid and crossing panes set up for a new session.
    virtual void SetUpGridsForNewSession() {}
    virtual void SetMainWindowTitle(const std::string &title) {}
    // The session's 100 ms timer.
    virtual void StartSessionTimer() {}
    virtual void StopSessionTimer() {}
    // The Setup page's FTP controls follow the session.
    virtual void UpdateFtpControls() {}
    virtual void RefreshTransponderCheck() {}
    // The all-crossings pane refilled from the log.
    virtual void RefillCrossings() {}
    // New crossings: the crossing panes and the place grid follow the log.
    virtual void ShowNewCrossings() {}
    // A crossing the engine published, before its outputs go out (the page's panes show it
    // with the new crossings).
    virtual void ShowPublishedCrossing() {}
    // The single pane shows the racer.
    virtual void ShowRacer(std::int32_t txId) {}
    // What the crossing edits change: the all-crossings pane redrawn (its hidden rows taken
    // again from the log), one of its rows changed, the finish flag moved from one of its rows
    // to another (an entry put in tells the entries logged, CrossingsLogged); the single pane
    // filled again for its racer; one row of the place grid selected.
    virtual void RedrawAllCrossings() {}
    virtual void CrossingRowChanged(int row) {}
    virtual void ShowFinishFlagMoved(int fromRow, int flagRow) {}
    virtual void RefillSingleRacer() {}
    virtual void SelectPlaceGridRow(int row) {}
    virtual void ShowLineupWindow(bool rebuild) {}
    // The line-up of a caution or red flag has served once the race is green again (or a new
    // session begins): its window goes, keeping its place for the next period.
    virtual void HideLineupWindow() {}
    virtual LineupWindowState LineupState() const { return LineupWindowState::None; }
    // The line-up window on the screen reads its racers again after new crossings.
    virtual void RefreshLineupWindow() {}
    virtual void Redraw() {}
    // The results pane set up again, or only its rows fitted to the official list; the place
    // grid's widths of its view saved.
    virtual void SetupResultsPane() {}
    virtual void ResizeResultsRows() {}
    virtual void SavePlaceGridWidths() {}
    // The place grid in the view of the session's kind, with the panes and results around it.
    virtual void ShowSessionView(bool qualify) {}

    // The displays.
    virtual void ShowLaps(const std::string &laps) {}
    virtual void ShowLapOffset(const std::string &offset) {}
    virtual void ShowElapsed(const std::string &total, const std::string &green) {}
    virtual void ShowTimeRemaining(const std::string &text, ClockBackground background) {}
    // The time-remaining display keeps its text on the plain background of a stopped session.
    virtual void ShowTimeRemainingStopped() {}
    // The three clocks of a stopped demo session.
    virtual void ShowNoClocks() {}
    virtual void ShowLastLapWindow() {}
    virtual void ShowTwoToGoWindow() {}
    virtual void HideLastLapWindow() {}
    virtual void HideTwoToGoWindow() {}
    virtual void HideFlagWindows() {}

    // What the results files and their commands show: the labels, the hidden "Title:" edit,
    // the pane tabs, the place grid and the crossing panes around a read (the ones that say so
    // are called while the race-data mutex is held).
    virtual void SetLabelText(int labelId, const std::string &text) {}
    virtual void SetTitleEdit(const std::string &text) {}
    virtual void EnablePaneTab(int index, bool enable) {}
    virtual void SelectPaneTab(int index) {}
    // The place grid emptied, its rows fitted to the standings.
    virtual void ClearPlaceGrid() {}
    virtual void ResizePlaceGridRows() {}
    virtual void SetupCrossingPanes() {}
    // The window the open chooser belongs to.
    virtual const void *ChooserOwner() const { return nullptr; }
    // Recover's dialog run modally: its recover flag when it ended with RECOVER, else
    // CResultsCommandPage::kRecoveryCancelled.
    virtual int RunRecoveryDialog() { return CResultsCommandPage::kRecoveryCancelled; }
    // The transponder check window shown; reset: started again from the working assignments.
    virtual void ShowTransponderCheck(bool reset) {}
};
