#pragma once

#include <future>
#include <string>

class CResultsFiles;

// The parts of the Timing page that the results file commands touch: its labels, the hidden
// "Title:" edit, the main window's title, the pane tabs under the standings and the grids of
// the place list and the panes. The Timing page implements it; the tests use a fake.
class CResultsCommandPage
{
public:
    // The styled labels that the commands set.
    static constexpr int kSessionNameLabel = 1203;
    static constexpr int kLapsLabel = 1027;
    static constexpr int kElapsedTotalLabel = 1025;
    static constexpr int kElapsedGreenLabel = 1202;
    static constexpr int kTimeRemainingLabel = 1208;
    // Tabs of the pane tab control.
    static constexpr int kAllCrossingsTab = 0;
    static constexpr int kResultsTab = 2;

    virtual ~CResultsCommandPage() = default;

    // The reader and writer of the results file in hand and of the recovery file.
    virtual CResultsFiles &ResultsFiles() = 0;

    virtual void SetLabelText(int labelId, const std::string &text) = 0;
    // The hidden "Title:" edit.
    virtual void SetTitleEdit(const std::string &text) = 0;
    virtual void SetMainWindowTitle(const std::string &title) = 0;
    virtual void EnablePaneTab(int index, bool enable) = 0;
    virtual void SelectPaneTab(int index) = 0;

    // The place grid back to its heading row.
    virtual void ClearPlaceGrid() = 0;
    // Room in the place grid for every racer.
    virtual void ResizePlaceGridRows() = 0;
    // The laps display and the last-lap, two-to-go and automatic-finish handling.
    virtual void UpdateLapsToGo() = 0;
    // The all-crossings and single-racer panes' grids set up again.
    virtual void SetupCrossingPanes() = 0;
    // The results pane's grid set up again, or only its rows fitted to its placing list.
    virtual void SetupResultsPane() = 0;
    virtual void ResizeResultsRows() = 0;
    // The XML copy of the results just saved, for the upload. It may be written on a thread of
    // its own after the save returns: what becomes of it, 0 once written, else the errno value
    // of the failure (the save tells it).
    virtual std::shared_future<int> ExportXmlFile(const std::string &path) = 0;
    // The window the open chooser belongs to.
    virtual const void *ChooserOwner() const = 0;

    // Runs the Recovery dialog modally: kRecoveryCancelled unless it ended with RECOVER, else
    // its recover flag (1 when the decoder's read-back was set up).
    static constexpr int kRecoveryCancelled = -1;
    virtual int RunRecoveryDialog() = 0;
    // The transponder check window shown, started again from the working assignments.
    virtual void ShowTransponderCheck(bool reset) = 0;
    // The Setup page's FTP controls brought up to date with the session.
    virtual void UpdateFtpControls() = 0;
};
