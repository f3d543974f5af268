#pragma once

#include "core/resultscommandpage.h"
#include "core/sessionview.h"

// The parts of the Timing page that the results file commands touch, with nothing to show: the
// labels, the title, the tabs and the grids take what they are told and keep nothing, the
// Recovery dialog is cancelled. Whoever derives from it gives the results files.
class QuietCommandPage : public CResultsCommandPage, public SessionView
{
public:
    SessionView &View() override { return *this; }
    void SetLabelText(int, const std::string &) override {}
    void SetTitleEdit(const std::string &) override {}
    void SetMainWindowTitle(const std::string &) override {}
    void EnablePaneTab(int, bool) override {}
    void SelectPaneTab(int) override {}
    void ClearPlaceGrid() override {}
    void ResizePlaceGridRows() override {}
    void UpdateLapsToGo() override {}
    void SetupCrossingPanes() override {}
    void SetupResultsPane() override {}
    void ResizeResultsRows() override {}
    XmlCopyTaker PrepareXmlCopy(const std::string &) override { return {}; }
    const void *ChooserOwner() const override { return this; }
    int RunRecoveryDialog() override { return kRecoveryCancelled; }
    void ShowTransponderCheck(bool) override {}
    void UpdateFtpControls() override {}
};
