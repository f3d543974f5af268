#include "session/session.h"

#include "engine/racedata.h"
#include "links/decoderlink.h"

Session::Session(CRaceData &race, CRaceEngine &engine, CDecoderLink &link, CSignWriter &sign,
                 CLapReceiverPort &lapReceiver)
    : m_race(race),
      m_link(link),
      m_lapReceiver(lapReceiver),
      m_outputs(race, engine),
      m_crossingOutputs(race, engine, m_outputs.Viewers(), m_outputs.RMonitorFeed(), lapReceiver),
      m_files(*this, race),
      m_fileCommands(*this, race),
      m_commands(race, engine, link, sign, m_outputs, m_noView)
{
    m_commands.SetResultsFiles(&m_files, &m_fileCommands);
}

Session::~Session() = default;

void Session::SetView(SessionView *view)
{
    m_view = view ? view : &m_noView;
    m_commands.SetView(*m_view);
}

int Session::DecoderType() const
{
    return m_link.m_decoderType.load();
}

std::uint32_t Session::DecoderSequence() const
{
    return m_link.LoggedSequence();
}

std::uint32_t Session::SessionFirstSequence() const
{
    return m_link.SessionFirstSequence();
}

void Session::RebuildQualifyingOrder()
{
    m_race.RebuildQualifyingOrder();
}

void Session::UpdateLapsToGo()
{
    m_commands.UpdateLapsToGo();
}

void Session::ExportXmlFile(const std::string &path)
{
    m_xmlCopies.Write(path, m_files.m_bResultsQualify != 0, m_race);
}

void Session::ClearPlaceGrid() { m_view->ClearPlaceGrid(); }
void Session::ClearCrossingGrids() { m_view->ClearCrossingGrids(); }
void Session::GrowAllCrossingsGrid(std::size_t crossingsRead) { m_view->GrowAllCrossingsGrid(crossingsRead); }
void Session::SetLabelText(int labelId, const std::string &text) { m_view->SetLabelText(labelId, text); }
void Session::SetTitleEdit(const std::string &text) { m_view->SetTitleEdit(text); }
void Session::SetMainWindowTitle(const std::string &title) { m_view->SetMainWindowTitle(title); }
void Session::EnablePaneTab(int index, bool enable) { m_view->EnablePaneTab(index, enable); }
void Session::SelectPaneTab(int index) { m_view->SelectPaneTab(index); }
void Session::ResizePlaceGridRows() { m_view->ResizePlaceGridRows(); }
void Session::SetupCrossingPanes() { m_view->SetupCrossingPanes(); }
void Session::SetupResultsPane() { m_view->SetupResultsPane(); }
void Session::ResizeResultsRows() { m_view->ResizeResultsRows(); }
const void *Session::ChooserOwner() const { return m_view->ChooserOwner(); }
int Session::RunRecoveryDialog() { return m_view->RunRecoveryDialog(); }
void Session::ShowTransponderCheck(bool reset) { m_view->ShowTransponderCheck(reset); }
void Session::UpdateFtpControls() { m_view->UpdateFtpControls(); }
