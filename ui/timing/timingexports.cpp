/*
 * Answers the export commands from the page's own controls, wrapping its two grids once at
 * construction, so the page's panes and grids must exist before this object is made.
 */
#include "ui/timing/timingexports.h"

#include "engine/racedata.h"
#include "ui/timing/dialogs/dlghtmlnotes.h"
#include "ui/timing/dlgallcrossings.h"
#include "ui/timing/dlgsinglecrossings.h"
#include "ui/timing/dlgtiming.h"
#include "ui/timing/placegrid.h"

TimingExports::TimingExports(CDlgTiming &page, CRaceData &race)
    : m_page(page),
      m_race(race),
      m_placeGrid(*page.Places().Grid()),
      m_allCrossingsGrid(*page.AllPane().Grid()),
      m_commands(*this, race)
{
}

std::string TimingExports::DefaultResultsName() const
{
    return m_page.ResultsCommands().m_strSessionTitle;
}

std::int32_t TimingExports::SelectedTx() const
{
    return m_page.SinglePane().m_selectedTx;
}

bool TimingExports::RunHtmlNotesDialog()
{
    // The leading :: reaches the free function; unqualified, the name would find this member,
    // which takes no argument.
    return ::RunHtmlNotesDialog(m_race);
}
