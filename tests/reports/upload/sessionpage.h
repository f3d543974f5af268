/*
 * Implements the page interface that the results-file commands and the conversion are built on, so
 * both run without a window. One race is shared by the file page, the results files, the commands
 * and the conversion, and a change made through one is seen by the others. Calls that would update
 * the display do nothing.
 */
#pragma once

#include "engine/resultsfiles.h"
#include "tests/engine/fakeresultspage.h"
#include "core/resultscommandpage.h"
#include "core/resultsfilecommands.h"
#include "reports/upload/resultsconversion.h"

// The Timing page without its grids, as the conversion sees it: only its results files and
// their commands are real.
class SessionPage : public CResultsCommandPage
{
public:
    // Members are built in declaration order, not in the order written here: m_files needs
    // m_filePage, and m_conversion needs m_commands, so the declarations must keep that sequence.
    explicit SessionPage(CRaceData &race)
        : m_filePage(&race), m_files(m_filePage, race), m_commands(*this, race),
          m_conversion(*this, m_commands, race)
    {
    }

    CResultsFiles &ResultsFiles() override { return m_files; }
    CResultsFileCommands &Commands() { return m_commands; }
    CResultsConversionPage &Conversion() { return m_conversion; }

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
    void ExportXmlFile(const std::string &) override {}
    const void *ChooserOwner() const override { return this; }
    // Answers as a cancelled dialog, so no test waits on a user.
    int RunRecoveryDialog() override { return kRecoveryCancelled; }
    void ShowTransponderCheck(bool) override {}
    void UpdateFtpControls() override {}

private:
    FakeResultsPage m_filePage;
    CResultsFiles m_files;
    CResultsFileCommands m_commands;
    CResultsFileConversion m_conversion;
};
