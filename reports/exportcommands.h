#pragma once

#include "engine/racedata.h"

#include <string>

class CExportPage;

// The operator's commands of the Export menu's HTML and CSV items, which the Timing page
// forwards here: each finds what it exports, runs the HTML Notes dialog (HTML only) and the
// family's save chooser offering a name built from the page's results name, remembers the
// folder chosen and writes. Cancelling a dialog ends the command with nothing written.
class CExportCommands
{
public:
    explicit CExportCommands(CExportPage &page, CRaceData &race);

    // True when the files were written.
    bool ExportHtmlPlace();
    bool ExportHtmlCrossingsSingle();
    bool ExportHtmlFinalResults();
    bool ExportHtmlFullSession();

    // With an empty path the operator chooses the file. 0 when written, -1 when cancelled or
    // when the write failed.
    int ExportCsvPlaceGrid(const std::string &path);
    int ExportCsvPlace(const std::string &path);
    int ExportCsvFinalResults(const std::string &path);
    bool ExportCsvCrossingsAll();
    bool ExportCsvCrossingsSingle();
    bool ExportCsvFullSession();

private:
    enum class NameKind { Place, All, Results };

    // The name the HTML choosers offer for the session's pages.
    std::string OfferedHtmlName() const;
    std::string OfferedCsvName(NameKind kind) const;
    // The single-racer choosers' offer for the racer's car number.
    std::string OfferedSingleName(const std::string &carNo) const;
    // The car number of the racer of the single-racer pane, or nothing (with the message) when
    // the pane shows no racer of the standings.
    bool FindSelectedRacer(std::string &carNo) const;
    bool ChooseHtml(const std::string &offered, std::string &path);
    // The path given, or the one chosen; false when the chooser was cancelled.
    bool CsvPath(const std::string &given, const std::string &offered, std::string &path);

    CExportPage &m_page;
    CRaceData &m_race;
};
