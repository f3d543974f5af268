#pragma once

#include "ui/timing/gridctrltexts.h"
#include "reports/exportcommands.h"
#include "reports/exportpage.h"

class CDlgTiming;
class CRaceData;

// The Timing page as the Export menu's commands see it: the results name of its hidden title
// edit, the racer of its single pane, its place grid and all-crossings grid, and the HTML
// Notes dialog; with the export commands that work on it.
class TimingExports : public CExportPage
{
public:
    TimingExports(CDlgTiming &page, CRaceData &race);

    CExportCommands &Commands() { return m_commands; }

    std::string DefaultResultsName() const override;
    std::int32_t SelectedTx() const override;
    bool RunHtmlNotesDialog() override;
    const CGridTexts &PlaceGrid() const override { return m_placeGrid; }
    const CGridTexts &AllCrossingsGrid() const override { return m_allCrossingsGrid; }

private:
    CDlgTiming &m_page;
    CRaceData &m_race;
    CGridCtrlTexts m_placeGrid;
    CGridCtrlTexts m_allCrossingsGrid;
    CExportCommands m_commands;
};
