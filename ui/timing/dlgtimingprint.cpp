// The Timing page's two print buttons: PLACE prints the standings (or the qualifying order),
// ALL what the pane of the tab shown holds. Each runs the print options dialog first; the
// layout it leaves chosen is the grid's own print or one of the results printouts.

#include "ui/timing/dlgtiming.h"

#include "core/printnames.h"
#include "engine/logcopyroom.h"
#include "engine/options.h"
#include "engine/racedata.h"
#include "grid/gridctrl.h"
#include "platform/messagebox.h"
#include "print/dlgprintnotes.h"
#include "print/resultsprinter.h"
#include "options/optiontable.h"
#include "ui/timing/dlgallcrossings.h"
#include "ui/timing/dlgsinglecrossings.h"
#include "ui/timing/flagbar.h"
#include "ui/timing/placegrid.h"
#include "widgets/colortabctrl.h"

#include <QAbstractButton>

#include <mutex>
#include <optional>

namespace {

// The printout kinds of the results printer.
enum PrintKind : int {
    // These numbers go to PrintApart as plain ints, so they must stay as the results printer knows
    // them.
    kPrintPlace = 2,
    kPrintQualify = 3,
    kPrintCrossingsAll = 4,
    kPrintCrossingsSingle = 5,
    kPrintLapChart = 9,
    kPrintRaceOrder = 10,
};

// What the printouts name, copied under the race-data mutex.
struct SessionNames
{
    std::string className;
    std::string date;
    bool qualify = false;
};

// All three values are read under one lock, so they belong to the same moment, and the print
// itself runs later without holding the mutex.
SessionNames ReadSessionNames(const CRaceData &race)
{
    std::lock_guard lock(race.Mutex());
    return {race.m_strClass, PrintDateText(race.m_raceDate), race.m_bQualify != 0};
}

// The print options dialog; whatever its end, the layout chosen is kept in the option. True
// when the print is to go on.
bool RunPrintNotes(bool showFormats, const NumberOption &layout, CDlgPrintNotes &dialog)
{
    // The dialog opens with the layout in effect. Callers must look at the layout option after
    // this returns, not before, as the dialog may have changed it.
    dialog.m_bShowFormats = showFormats ? 1 : 0;
    dialog.m_bGridFormat = static_cast<int>(layout.InEffect());
    const int result = dialog.exec();
    layout.SetOn(dialog.m_bGridFormat != 0);
    return result == QDialog::Accepted;
}

// Each call sets all the print settings, because they stay on the grid and a former print's title
// or date would otherwise show up again.
void PrintGrid(CGridCtrl &grid, const std::string &title, const std::string &docName,
               const std::string &date)
{
    grid.SetPrintTitle(QString::fromLatin1(title));
    grid.SetPrintDocName(QString::fromLatin1(docName));
    grid.SetPrintHeaderRight(QString::fromLatin1(date));
    grid.SetWysiwygPrinting(true);
    grid.SetShadedPrinting(false);
    grid.PrintGrid();
}

// A new printer is made for each printout, so no setting carries over. Only the single racer's
// crossings pass selectedTx; the others leave it 0.
void PrintResults(CRaceData &race, const std::string &session, const std::string &docName,
                  int kind, std::int32_t selectedTx = 0)
{
    CResultsPrinter printer(race);
    printer.m_strSession = session;
    printer.m_strDocName = docName;
    printer.m_selectedTx = selectedTx;
    printer.PrintApart(kind);
}

} // namespace

void CDlgTiming::OnPrintPlace()
{
    CDlgPrintNotes dialog(m_race, this);
    if (!RunPrintNotes(false, Option::PrintWysiwyg1, dialog))
        return;
    const SessionNames names = ReadSessionNames(m_race);
    const std::string docName = PlacePrintDocName(names.className, names.qualify);
    // The results printer and the grid share one document name, but only the grid print needs a
    // title made here.
    if (g_PrintWysiwyg1 != 1) {
        PrintResults(m_race, names.className, docName, names.qualify ? kPrintQualify : kPrintPlace);
        return;
    }
    const CRaceData &race = m_race;
    // The title is given the session's length from the green start: a finish time of 1830 and a
    // start time of 30 give 1800.
    PrintGrid(*m_places->Grid(),
              PlacePrintTitle(names.className, names.qualify, race.m_elapsed, race.m_finishTime - race.m_startTime),
              docName, names.date);
}

void CDlgTiming::OnPrintAll()
{
    // The tab is read once, before the dialog runs, so the pane printed is the one the dialog was
    // opened for.
    const int tab = m_paneTabs->GetCurSel();
    // The crossings' printouts copy the log once chosen: its room is made while they are.
    std::optional<LogCopyRoomAhead> logRoom;
    // The optional lives until the method returns, so the room is held through the print and
    // released on a cancel as well. The results tab does not copy the log and goes without.
    if (tab != CResultsCommandPage::kResultsTab)
        logRoom.emplace(m_race);
    CDlgPrintNotes dialog(m_race, this);
    // Only the all-crossings tab offers the choice of lap chart and race order.
    if (!RunPrintNotes(tab == CResultsCommandPage::kAllCrossingsTab, Option::PrintWysiwyg2, dialog))
        return;
    const SessionNames names = ReadSessionNames(m_race);
    const bool gridFormat = g_PrintWysiwyg2 == 1;
    switch (tab) {
    case CResultsCommandPage::kAllCrossingsTab: {
        const std::string name = AllPrintName(names.className);
        // The grid layout goes before the other choices: a lap chart or race order ticked in the
        // dialog counts only when the grid layout is off. With neither ticked, the full list of
        // crossings is printed.
        if (gridFormat)
            PrintGrid(*m_pAllPane->Grid(), AllPrintTitle(names.className), name + "ALL", names.date);
        else if (dialog.m_bLapChart == 1)
            PrintResults(m_race, names.className, name + "Lap Chart", kPrintLapChart);
        else if (dialog.m_bRaceOrder == 1)
            PrintResults(m_race, names.className, name + "Race Order", kPrintRaceOrder);
        else
            PrintResults(m_race, names.className, name + "ALL", kPrintCrossingsAll);
        break;
    }
    // The Single tab, second in the order in which CreatePanes adds them.
    case 1: {
        RacerRecord racer;
        bool found = false;
        {
            CRaceData &race = m_race;
            std::lock_guard lock(race.Mutex());
            // The racer's record is copied out under the lock, so the standings may change while
            // it prints. A new session sets m_selectedTx to 0, so until a racer is chosen the
            // message below appears.
            found = race.m_racers.FindRacer(racer, m_pSinglePane->m_selectedTx) != 0;
        }
        if (!found) {
            ShowMessageBox("No Entry Selected");
            return;
        }
        const std::string name = SinglePrintName(names.className, racer);
        if (gridFormat)
            PrintGrid(*m_pSinglePane->Grid(), name, name, names.date);
        else
            PrintResults(m_race, names.className, name, kPrintCrossingsSingle, racer.m_txId);
        break;
    }
    case CResultsCommandPage::kResultsTab: {
        if (!gridFormat) {
            // The results pane runs its own printout, with no name or kind passed from here.
            m_pResultsPane->PrintResults();
            return;
        }
        const std::string name = ResultsPrintName(names.className, names.qualify);
        PrintGrid(*m_pResultsPane->Grid(), name, name, names.date);
        break;
    }
    default: break;
    }
}

void CDlgTiming::ShowPrintAllCaption()
{
    // The captions stand in tab order, so tab 1 shows SINGLE. A tab added to the panes needs its
    // caption here and the upper bound below raised; an index outside the range leaves the button
    // as it is.
    static const char *const kCaptions[] = {"ALL", "SINGLE", "RESULTS"};
    const int tab = m_paneTabs->GetCurSel();
    if (QAbstractButton *button = Button(kPrintAllId); button && tab >= 0 && tab < 3)
        button->setText(QString::fromLatin1(kCaptions[tab]));
}
