// The Timing page's exports: the Export menu's HTML, CSV and XML files, the results XML copy of
// every results file saved, and the live race-data file of the web pages.

#include "ui/timing/dlgtiming.h"

#include "engine/racedata.h"
#include "outputs/sessionoutputs.h"
#include "reports/resultsxml.h"
#include "ui/timing/timingexports.h"

void CDlgTiming::ExportHtmlPlace() { m_exports->Commands().ExportHtmlPlace(); }
void CDlgTiming::ExportHtmlCrossingsSingle() { m_exports->Commands().ExportHtmlCrossingsSingle(); }
void CDlgTiming::ExportHtmlFinalResults() { m_exports->Commands().ExportHtmlFinalResults(); }
void CDlgTiming::ExportHtmlFullSession() { m_exports->Commands().ExportHtmlFullSession(); }
void CDlgTiming::ExportCsvPlaceGrid() { m_exports->Commands().ExportCsvPlaceGrid({}); }
void CDlgTiming::ExportCsvPlace() { m_exports->Commands().ExportCsvPlace({}); }
void CDlgTiming::ExportCsvCrossingsAll() { m_exports->Commands().ExportCsvCrossingsAll(); }
void CDlgTiming::ExportCsvCrossingsSingle() { m_exports->Commands().ExportCsvCrossingsSingle(); }
void CDlgTiming::ExportCsvFinalResults() { m_exports->Commands().ExportCsvFinalResults({}); }
void CDlgTiming::ExportCsvFullSession() { m_exports->Commands().ExportCsvFullSession(); }

void CDlgTiming::OnExportXml()
{
    CRaceData &race = m_race;
    m_resultsFiles.m_bResultsQualify = race.m_bQualify.load();
    // The chooser offers the name of the results file in hand, without its extension.
    const std::string &file = m_resultsCommands.m_strResultsFile;
    const std::string title = file.substr(0, file.rfind('.'));
    ::ExportXmlFile(true, {}, m_resultsFiles.m_bResultsQualify != 0, title, race);
}

void CDlgTiming::WriteLiveRaceData()
{
    m_outputs.WriteLiveRaceData();
}
