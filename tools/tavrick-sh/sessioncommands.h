#pragma once

#include "core/pagehost.h"
#include "core/resultscommandpage.h"
#include "core/resultsfilecommands.h"
#include "core/sessioncommands.h"
#include "core/sessionview.h"
#include "engine/resultsfiles.h"
#include "links/crossingoutputs.h"

class CDecoderLink;
class SessionOutputs;
class Shell;

// The Timing page without a window: the session's flag commands, clocks and timers from the
// operator core, its results files with their commands, and the outputs of every crossing
// handed to the main window, as the program runs them, on the session's live outputs that the
// shell owns as the main window does.
class SessionShell : public CResultsFilePage, public CResultsCommandPage
{
public:
    SessionShell(Shell &shell, CDecoderLink &link, SessionOutputs &outputs);
    ~SessionShell() override;
    SessionShell(const SessionShell &) = delete;
    SessionShell &operator=(const SessionShell &) = delete;

    CResultsFiles &ResultsFiles() override { return m_files; }
    CResultsFileCommands &FileCommands() { return m_fileCommands; }
    // The session's commands, for the shell's commands of the Timing page's other controls.
    SessionCommands &Session() { return m_session; }
    // What the main window offers the Setup page, for the shell's option commands.
    PageHost &Host() { return m_host; }

    // The Timing page as the files see it: the decoder type of the program's link, and as
    // sequence counter the highest decoder sequence number handed off; there are no grids.
    int DecoderType() const override;
    std::uint32_t DecoderSequence() const override;
    std::uint32_t SessionFirstSequence() const override;
    void ClearPlaceGrid() override {}
    void ClearCrossingGrids() override {}
    void GrowAllCrossingsGrid(std::size_t) override {}
    void RebuildQualifyingOrder() override;

    void SetLabelText(int, const std::string &) override {}
    void SetTitleEdit(const std::string &) override {}
    void SetMainWindowTitle(const std::string &) override {}
    void EnablePaneTab(int, bool) override {}
    void SelectPaneTab(int) override {}
    void ResizePlaceGridRows() override {}
    void UpdateLapsToGo() override;
    void SetupCrossingPanes() override {}
    void SetupResultsPane() override {}
    void ResizeResultsRows() override {}
    // The XML copy of the results saved, for the upload, as the Timing page writes it.
    void ExportXmlFile(const std::string &path) override;
    const void *ChooserOwner() const override { return nullptr; }
    // The Recovery dialog's RECOVER as the "recover" command gave it.
    int RunRecoveryDialog() override { return m_recoverFlag; }
    void ShowTransponderCheck(bool) override {}
    void UpdateFtpControls() override {}

private:
    // The main window as the Setup page sees it: the session's outputs, and the Timing page,
    // which is this session.
    class SetupHost : public PageHost
    {
    public:
        explicit SetupHost(SessionShell &session) : m_session(session) {}
        SessionOutputs &Outputs() override { return m_session.m_outputs; }
        void SetMainWindowTitle(const std::string &) override {}
        bool IsPageShown(int page) const override { return page == kTimingPage; }
        void UpdateFtpControls() override {}
        void OnPassingsChanged() override { m_session.m_session.OnPassingsChanged(); }

    private:
        SessionShell &m_session;
    };

    void Register(Shell &shell);
    void RegisterSaves(Shell &shell);
    void RegisterRecovery(Shell &shell);
    void RegisterOutputs(Shell &shell);

    CResultsFiles m_files;
    CResultsFileCommands m_fileCommands;
    int m_recoverFlag = kRecoveryCancelled;
    SessionOutputs &m_outputs;
    SessionView m_view;
    SessionCommands m_session;
    CrossingOutputs m_crossingOutputs;
    SetupHost m_host{*this};
};
