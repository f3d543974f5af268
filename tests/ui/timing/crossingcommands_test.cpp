// The crossing commands as the operator reaches them on the Timing page: the all-crossings
// pane's menu on the rows right-clicked, while crossings arrive, the finish flag dragged with
// the mouse, the one box of the edits (and none where an edit finds nothing to change), a
// deleted crossing's row hidden, the Notes of the place grid with the Adjust Laps
// dialog, and what an edit publishes to the viewers and the RMonitor clients.

#include "tests/ui/livepagefixture.h"
#include "tests/support/modaldriver.h"
#include "tests/support/patience.h"
#include "tests/ui/livepeers.h"

#include "ui/dialogs/dlgquickadd.h"
#include "grid/gridctrl.h"
#include "ui/timing/dialogs/dlgadjustlaps.h"
#include "ui/timing/placegrid.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSpinBox>

#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

class CrossingCommands : public LivePageFixture
{
protected:
    CrossingCommands()
    {
        // 101 leads 102 by a second on each of three laps.
        for (double lap : {10.0, 40.0, 70.0}) {
            Cross(101, lap);
            Cross(102, lap + 1);
        }
    }
    ~CrossingCommands() override { CDlgAdjustLaps::SetRunHook(nullptr); }

    CGridCtrl &All() { return *page->AllPane().Grid(); }
    QWidget *Viewport() { return All().viewport(); }
    QPoint CentreOf(int row, int col)
    {
        GridRect rect;
        All().GetCellRectangle(row, col, rect);
        return QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    }
    void Select(int first, int last) { page->AllPane().m_selection = CellRange(first, 1, last, 8); }
    // The log as transponders, "F" for the finish flag.
    Strings Log()
    {
        CRaceData &race = Race();
        std::lock_guard lock(race.Mutex());
        Strings entries;
        for (const CrossingRecord &c : race.m_crossings)
            entries.push_back(c.m_txId == kFinishMarkerTx ? "F" : std::to_string(c.m_txId) +
                                                                     (c.m_bDeleted ? "D" : ""));
        return entries;
    }
    std::uint32_t LapsOf(std::int32_t tx)
    {
        CRaceData &race = Race();
        std::lock_guard lock(race.Mutex());
        RacerRecord racer;
        return race.m_racers.FindRacer(racer, tx) ? racer.m_laps : 0;
    }
};

} // namespace

TEST_F(CrossingCommands, TheRightClickMenuHoldsTheCrossingCommandsAndStoresTheSelection)
{
    All().SelectCells(3, 1, 4, 8);
    QTest::mouseClick(Viewport(), Qt::RightButton, {}, CentreOf(4, 2));
    Pump();
    auto *menu = page->AllPane().findChild<QMenu *>("id142");
    ASSERT_NE(menu, nullptr);
    Strings items;
    for (const QAction *action : menu->actions())
        items.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    EXPECT_EQ(items, (Strings{"Set &Pre-start", "Set &Green", "Set &Caution", "Set Caution - &Score",
                              "Set &Red Flag", "Force Count", "-", "&Insert Manual Crossing",
                              "&Delete Crossing", "-", "Insert &Lap", "Delete La&p", "-",
                              "Insert Finish Flag", "Delete Finish Flag", "-", "Add Driver"}));
    const CellRange &selection = page->AllPane().m_selection;
    EXPECT_EQ(selection.GetMaxRow(), 4);
    EXPECT_GE(selection.GetMinRow(), 3);

    // The chosen item runs its command on those rows: both of 102's laps there are deleted.
    page->AllPane().m_selection = CellRange(3, 1, 4, 8);
    menu->actions()[8]->trigger();
    Pump();
    menu->close();
    EXPECT_EQ(Log(), (Strings{"101", "102", "101D", "102D", "101", "102"}));
    // And the main window's routing reaches the same command by its id.
    Select(3, 4);
    SendAppMessage(QtMessageTarget::Of(page), WM_COMMAND, 32791, 0);
    EXPECT_EQ(Log(), (Strings{"101", "102", "101", "102", "101", "102"}));
}

TEST_F(CrossingCommands, ReTaggingRowsOutsideTheLogSaysNoCrossingsSelectedAndChangesNothing)
{
    // Only the boxes of the commands count, not the window's start-up without a decoder.
    const auto boxes = [this, before = m_boxes.Texts().size()] {
        const Strings texts = m_boxes.Texts();
        return Strings(texts.begin() + static_cast<std::ptrdiff_t>(before), texts.end());
    };
    Select(7, 9);
    page->OnSetCaution();
    page->OnForceCount();
    EXPECT_EQ(boxes(), (Strings{"No Crossings Selected!", "No Crossings Selected!"}));
    EXPECT_EQ(LapsOf(101), 3u);

    // The rows in the log are re-tagged; the selection stays on them.
    Select(5, 6);
    page->OnSetRedFlag();
    EXPECT_EQ(boxes().size(), 2u);
    EXPECT_EQ(LapsOf(101), 2u);
    EXPECT_TRUE(All().IsCellSelected(5, 1));
    EXPECT_TRUE(All().IsCellSelected(6, 1));

    // With an empty log nothing happens at all.
    Race().Reset();
    page->OnSetGreen();
    page->OnForceCount();
    EXPECT_EQ(boxes().size(), 2u);
}

// A box at a live desk keeps the flag keys from the page until it is answered: the edits that
// find nothing to change show none, except the re-tags and Force Count over rows outside the
// log, which say "No Crossings Selected!".
TEST_F(CrossingCommands, AnEditThatFindsNothingToChangeShowsNoBox)
{
    struct Case
    {
        const char *command;
        int first;
        int last;
        void (*run)(CDlgTiming &);
    };
    const Case cases[] = {
        {"Delete Crossing below the log", 8, 9, [](CDlgTiming &p) { p.OnDeleteCrossing(); }},
        {"Insert Lap below the log", 8, 8, [](CDlgTiming &p) { p.OnInsertLap(); }},
        {"Insert Finish Flag below the log", 9, 9,
         [](CDlgTiming &p) { p.OnInsertFinishFlag(); }},
        {"Delete Lap without an inserted lap", 1, 6, [](CDlgTiming &p) { p.OnDeleteLap(); }},
        {"Delete Finish Flag without a finish flag", 1, 6,
         [](CDlgTiming &p) { p.OnDeleteFinishFlag(); }},
        {"Delete Finish Flag below the log", 8, 9, [](CDlgTiming &p) { p.OnDeleteFinishFlag(); }},
        {"Insert Manual Crossing without a racer", 2, 2,
         [](CDlgTiming &p) { p.OnInsertManualCrossing(); }},
    };
    const Strings log = Log();
    for (const Case &c : cases) {
        const std::size_t before = m_boxes.Texts().size();
        Select(c.first, c.last);
        c.run(*page);
        EXPECT_EQ(m_boxes.Texts().size(), before) << c.command;
        EXPECT_EQ(Log(), log) << c.command;
    }

    // A finish flag already where it is put, and every edit of an empty log.
    Select(2, 2);
    page->OnInsertFinishFlag();
    const Strings flagged = Log();
    const std::size_t before = m_boxes.Texts().size();
    page->OnInsertFinishFlag();
    EXPECT_EQ(Log(), flagged);
    page->SinglePane().m_selectedTx = 101;
    Race().Reset();
    for (const Case &c : cases) {
        Select(1, 1);
        c.run(*page);
        EXPECT_TRUE(Log().empty()) << c.command << " on an empty log";
    }
    EXPECT_EQ(m_boxes.Texts().size(), before);
}

TEST_F(CrossingCommands, ARightClickOutsideTheSelectionTakesThatRowForTheMenusCommand)
{
    // Row 1 selected by a click, then a right click on row 3: Delete Crossing acts on row 3.
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, CentreOf(1, 2));
    QTest::mouseClick(Viewport(), Qt::RightButton, {}, CentreOf(3, 2));
    Pump();
    EXPECT_EQ(All().GetSelectedCellRange().GetMinRow(), 3);
    EXPECT_EQ(All().GetSelectedCellRange().GetMaxRow(), 3);
    auto *menu = page->AllPane().findChild<QMenu *>("id142");
    ASSERT_NE(menu, nullptr);
    menu->actions()[8]->trigger();
    Pump();
    menu->close();
    EXPECT_EQ(Log(), (Strings{"101", "102", "101D", "102", "101", "102"}));
}

TEST_F(CrossingCommands, AManualCrossingGoesWhereTheOperatorPointedWhileCrossingsArrive)
{
    // The racer from the place grid (102 is second), then the row of the all-crossings pane.
    GridRect place;
    page->Places().Grid()->GetCellRectangle(2, 2, place);
    QTest::mouseClick(page->Places().Grid()->viewport(), Qt::LeftButton, {},
                      QPoint((place.left + place.right) / 2, (place.top + place.bottom) / 2));
    Pump();
    ASSERT_EQ(page->SinglePane().m_selectedTx, 102);
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, CentreOf(6, 2));
    QTest::mouseClick(Viewport(), Qt::RightButton, {}, CentreOf(4, 2));
    Pump();
    auto *menu = page->AllPane().findChild<QMenu *>("id142");
    ASSERT_NE(menu, nullptr);
    // The field goes on crossing while the menu is open; the pane refills under it.
    Cross(101, 100);
    Cross(102, 101);
    EXPECT_EQ(All().GetSelectedCellRange().GetMinRow(), 4) << "the selection survives the refill";
    EXPECT_EQ(All().GetSelectedCellRange().GetMaxRow(), 4);
    menu->actions()[7]->trigger();
    Pump();
    menu->close();
    EXPECT_EQ(Log(), (Strings{"101", "102", "101", "102", "102", "101", "102", "101", "102"}));
    EXPECT_EQ(LapsOf(102), 5u);
}

TEST_F(CrossingCommands, AManualCrossingTheRulesDoNotCountIsInsertedWithoutABox)
{
    Race().m_minLapSeconds = 20;
    Race().Rescore(false);
    ASSERT_EQ(LapsOf(102), 3u);
    page->SinglePane().m_selectedTx = 102;
    // Halfway between 102's first crossing and 101's second: 14.5 s after 102's last lap.
    const std::size_t boxes = m_boxes.Texts().size();
    Select(3, 3);
    page->OnInsertManualCrossing();
    EXPECT_EQ(Log(), (Strings{"101", "102", "102", "101", "102", "101", "102"}));
    EXPECT_EQ(LapsOf(102), 3u);
    EXPECT_EQ(m_boxes.Texts().size(), boxes);
}

TEST_F(CrossingCommands, AManualCrossingGoesToTheSinglePanesRacerAndSelectsHisPlace)
{
    Select(2, 2);
    page->OnInsertManualCrossing();
    EXPECT_EQ(Log().size(), 6u) << "no racer in the single pane";

    page->SinglePane().m_selectedTx = 102;
    Select(7, 7);
    page->OnInsertManualCrossing();
    EXPECT_EQ(Log(), (Strings{"101", "102", "101", "102", "101", "102", "102"}));
    // 102 is ahead now: his place row is selected, and the grid keeps an empty row after the log.
    EXPECT_EQ(LapsOf(102), 4u);
    EXPECT_EQ(page->Places().Grid()->GetSelectedCellRange().GetMinRow(), 1);
    EXPECT_GE(All().GetRowCount(), 9);
}

TEST_F(CrossingCommands, HideDeletedTakesAwayTheRowOfADeletedCrossingAndAManualOneLeavesNoRow)
{
    g_HideDeleted = 1;
    Select(3, 3);
    page->OnDeleteCrossing();
    Pump();
    EXPECT_EQ(All().GetRowHeight(3), 0);
    EXPECT_GT(All().GetRowHeight(2), 0);
    page->OnSetGreen();
    Pump();
    EXPECT_GT(All().GetRowHeight(3), 0);

    page->SinglePane().m_selectedTx = 101;
    Select(2, 2);
    page->OnInsertManualCrossing();
    Select(2, 2);
    page->OnDeleteCrossing();
    Pump();
    EXPECT_EQ(Log(), (Strings{"101", "102", "101", "102", "101", "102"}));
    for (int row = 1; row <= 6; ++row)
        EXPECT_GT(All().GetRowHeight(row), 0) << row;
    g_HideDeleted = 0;
}

TEST_F(CrossingCommands, TheFinishFlagDraggedWithTheMouseGoesBeforeTheRowItIsDroppedOn)
{
    Select(5, 5);
    page->OnInsertFinishFlag();
    // The first crossing of each racer after the flag takes the chequered flag.
    ASSERT_EQ(Log(), (Strings{"101", "102", "101", "102", "F", "101", "102"}));
    // By the car number, which the pane shows beside the standings given their room.
    const auto drag = [this](int from, int to) {
        QTest::mousePress(Viewport(), Qt::LeftButton, {}, CentreOf(from, 1));
        QTest::mouseMove(Viewport(), CentreOf(to, 1));
        QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, CentreOf(to, 1));
        Pump();
    };
    // Up onto row 3: before that row's crossing.
    drag(5, 3);
    EXPECT_EQ(Log(), (Strings{"101", "102", "F", "101", "102", "101D", "102D"}));
    // Onto the row right below it: the log stays as it is.
    drag(3, 4);
    EXPECT_EQ(Log(), (Strings{"101", "102", "F", "101", "102", "101D", "102D"}));
    // Down onto row 7: before its crossing, the flag's row stays selected.
    drag(3, 7);
    EXPECT_EQ(Log(), (Strings{"101", "102", "101", "102", "101", "F", "102"}));
    EXPECT_TRUE(All().IsCellSelected(6, 1));
    EXPECT_EQ(LapsOf(101), 3u);
    EXPECT_EQ(LapsOf(102), 3u);
    // A press on any other row selects cells, and dragging it moves nothing.
    drag(2, 4);
    EXPECT_EQ(Log(), (Strings{"101", "102", "101", "102", "101", "F", "102"}));

    // Delete Finish Flag takes it out again while timing; the session is out of its finish.
    Select(1, 7);
    page->OnDeleteFinishFlag();
    EXPECT_EQ(Log(), (Strings{"101", "102", "101", "102", "101", "102"}));
    EXPECT_EQ(Race().m_bFinish, 0);
}

TEST_F(CrossingCommands, NotesShowTheLapsAsTheGridsDoAndStoreASignedAdjustment)
{
    // 101 has five laps as counted (four shown without CountFirstCross).
    Cross(101, 100);
    Cross(101, 130);
    ASSERT_EQ(LapsOf(101), 5u);
    int low = 0;
    int high = 0;
    QString lapsText;
    CDlgAdjustLaps::SetRunHook([&](CDlgAdjustLaps &dialog) {
        dialog.show();
        low = dialog.m_spinAdjust->minimum();
        high = dialog.m_spinAdjust->maximum();
        lapsText = dialog.m_staticLaps->text();
        EXPECT_EQ(dialog.m_staticCarNo->text(), "Car No: 1");
        EXPECT_EQ(dialog.m_editAdjust->objectName(), "id1062");
        dialog.m_editAdjust->setText("-2");
        dialog.m_editNote->setPlainText("Passed under yellow");
        dialog.accept();
        return dialog.result();
    });
    page->Places().SetSelection(CellRange(1, 1, 1, 8));
    SendAppMessage(QtMessageTarget::Of(page), WM_COMMAND, 32796, 0);
    EXPECT_EQ(lapsText, "Laps: 4");
    EXPECT_EQ(low, -4);
    EXPECT_EQ(high, 105);
    CRaceData &race = Race();
    {
        std::lock_guard lock(race.Mutex());
        RacerRecord racer;
        ASSERT_TRUE(race.m_racers.FindRacer(racer, 101));
        EXPECT_EQ(racer.m_adjust, -2);
        EXPECT_EQ(racer.m_laps, 3u);
        EXPECT_EQ(racer.m_notes, "Passed under yellow");
        // 102's three laps put him ahead now.
        EXPECT_EQ(race.m_racers[0].m_txId, 102);
    }
    EXPECT_EQ(page->Places().Grid()->GetItemText(2, 8).toStdString(), "-2:Passed under yellow");

    // Cancel stores nothing; a selection of several rows opens no dialog.
    bool opened = false;
    CDlgAdjustLaps::SetRunHook([&](CDlgAdjustLaps &dialog) {
        opened = true;
        dialog.m_editAdjust->setText("9");
        return static_cast<int>(QDialog::Rejected);
    });
    page->OnNotes();
    EXPECT_TRUE(opened);
    EXPECT_EQ(LapsOf(101), 3u);
    opened = false;
    page->Places().SetSelection(CellRange(1, 1, 2, 8));
    page->OnNotes();
    EXPECT_FALSE(opened);
}

TEST_F(CrossingCommands, ADoubleClickWhileTimingTakesTheRowsForAddDriver)
{
    // The operator's first click selects the row, the second makes the double click, which
    // opens Add Driver's racer chooser; he leaves it unchosen.
    bool chooserShown = false;
    WhenModal<CDlgQuickAdd>([&chooserShown](CDlgQuickAdd &) { chooserShown = true; });
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, CentreOf(4, 2));
    QTest::mouseDClick(Viewport(), Qt::LeftButton, {}, CentreOf(4, 2));
    Pump();
    EXPECT_TRUE(chooserShown);
    EXPECT_EQ(page->AllPane().m_selection.GetMinRow(), 4);
    EXPECT_EQ(page->AllPane().m_selection.GetMaxRow(), 4);

    // Outside a timed session the double click leaves the stored rows alone.
    Race().m_bTiming = 0;
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, CentreOf(2, 2));
    QTest::mouseDClick(Viewport(), Qt::LeftButton, {}, CentreOf(2, 2));
    Pump();
    EXPECT_EQ(page->AllPane().m_selection.GetMinRow(), 4);
}

TEST_F(CrossingCommands, EachPaneKeepsItsColumnWidthsUnderItsOwnKey)
{
    All().SetColumnWidth(2, 77);
    page->SinglePane().Grid()->SetColumnWidth(3, 66);
    for (QWidget *pane : {static_cast<QWidget *>(&page->AllPane()), static_cast<QWidget *>(&page->SinglePane())})
        SendAppMessage(QtMessageTarget::Of(pane), WM_PAGE_HIDDEN, 0, 0);
    EXPECT_EQ(StoredNumber("TRaceAllGrid", "NCols"), 9);
    EXPECT_EQ(StoredNumber("TRaceAllGrid", "Col2"), 77);
    EXPECT_EQ(StoredNumber("TRaceSingleGrid", "NCols"), 8);
    EXPECT_EQ(StoredNumber("TRaceSingleGrid", "Col3"), 66);

    // A new session's set-up takes them again; a stored 0 opens as 1.
    WriteSettingDword(kSettingsRoot, "TRaceAllGrid", "Col4", 0);
    All().SetColumnWidth(2, 10);
    page->AllPane().SetupGrid(true);
    EXPECT_EQ(All().GetColumnWidth(2), 77);
    EXPECT_EQ(All().GetColumnWidth(4), 1);
}

namespace {

// The page with a viewer and an RMonitor client connected, for what an edit sends them.
class CrossingEditOutputs : public TimingPageFixture
{
protected:
    static constexpr int kLapReceiverCom = 14;

    CrossingEditOutputs()
    {
        WriteSettingDword(kSettingsRoot, "Miscl", "DemoMode", 0);
        m_peers.WriteSettings();
        Open();
        m_peers.Connect(*window);
        CRaceData &race = Race();
        AssignTwoRacers(race);
        race.SetFlagState(FlagState::Green);
        std::uint32_t seq = 0;
        for (double lap : {10.0, 40.0}) {
            for (std::int32_t tx : {101, 102}) {
                CrossingRecord passing;
                passing.m_seq = ++seq;
                passing.m_txId = tx;
                passing.m_time = static_cast<std::int64_t>((lap + tx - 101) * g_TicksPerSecond);
                passing.m_hits = passing.m_power = 100;
                Engine().TakeCrossing(passing);
            }
        }
        PumpFor(200ms);
        m_peers.viewer.ReadAvailable();
        m_peers.rmonitor.ReadFor(100ms);
    }

    LivePeers m_peers{kLapReceiverCom};
};

} // namespace

TEST_F(CrossingEditOutputs, AnInsertedLapSendsTheRunningOrderAndEveryRacersPositions)
{
    page->AllPane().m_selection = CellRange(3, 1, 3, 8);
    page->OnInsertLap();
    std::vector<ViewerMessage> lines;
    std::vector<RMonitorRecord> records;
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while ((lines.size() < 2 || CountTag(records, "$H") < 2) && std::chrono::steady_clock::now() < end) {
        PumpFor(10ms);
        for (ViewerMessage &message : m_peers.viewer.ReadAvailable())
            if (message.id == kViewerRacerLine)
                lines.push_back(message);
        for (RMonitorRecord &record : m_peers.rmonitor.ReadFor(10ms))
            records.push_back(record);
    }
    EXPECT_EQ(lines.size(), 2u);
    EXPECT_EQ(CountTag(records, "$G"), 2);
    EXPECT_EQ(CountTag(records, "$H"), 2);
    // The $G records carry the laps with the marker's credit: 102 crossed after it.
    bool seen = false;
    for (const RMonitorRecord &record : records)
        if (record.tag == "$G" && record.Field(1) == "102")
            seen = record.Field(2) == "2" || record.Field(2) == "3";
    EXPECT_TRUE(seen) << Tags(records);
}
