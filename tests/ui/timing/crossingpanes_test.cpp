// The two crossing panes of the Timing page: every column's text, background and weight for
// crossings of each kind, the markers' rows and a hidden row; the rows growing with the log;
// the single pane for one racer with a counter marker and a manual crossing among his laps.

#include "tests/ui/livepagefixture.h"

#include "engine/options.h"
#include "grid/gridctrl.h"
#include "platform/qt/printjob.h"
#include "print/pdfprinter.h"
#include "tests/print/pdffile.h"
#include "tests/support/layoutfaults.h"
#include "links/decoderlink.h"
#include "ui/timing/crossingcells.h"

#include <QPrinter>
#include <QScreen>

#include <chrono>

#include <cstdio>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kLeaderBlue = RGB(200, 200, 255);

class CrossingPanes : public LivePageFixture
{
protected:
    CrossingPanes()
    {
        Race().m_trackLength = 1.0f;
        Race().m_minPower = 60;
        Link().m_decoderType = 1;
    }
    ~CrossingPanes() override
    {
        g_HideDeleted = 0;
        g_HideFiltered = 0;
    }

    // A crossing with its power and loop, as the decoder link hands it over.
    CrossingRecord Passing(std::int32_t tx, double seconds, int power = 100, int loop = 1)
    {
        CrossingRecord passing;
        passing.m_seq = ++m_passSeq;
        passing.m_txId = tx;
        passing.m_time = static_cast<std::int64_t>(seconds * g_TicksPerSecond);
        passing.m_hits = 100;
        passing.m_power = power;
        passing.m_loop = loop;
        return passing;
    }
    // The same scored as the decoder link scores it, and the page told of it.
    void Pass(std::int32_t tx, double seconds, int power = 100, int loop = 1)
    {
        Engine().TakeCrossing(Passing(tx, seconds, power, loop));
        PostAppMessage(window->SessionNotices(), WM_DECODER_PASSINGS, 0, 0);
        PumpUntilPassingsShown();
    }
    void Select(int first, int last) { page->AllPane().m_selection = CellRange(first, 1, last, 8); }
    CGridCtrl &All() { return *page->AllPane().Grid(); }
    CGridCtrl &Single() { return *page->SinglePane().Grid(); }
    static std::string Text(CGridCtrl &grid, int row, int col)
    {
        return grid.GetItemText(row, col).toLatin1().toStdString();
    }
    static int Weight(CGridCtrl &grid, int row, int col) { return grid.GetItemFont(row, col)->weight; }

    std::uint32_t m_passSeq = 1000;
};

} // namespace

// The log of the table below: a crossing of each kind, the markers after them.
TEST_F(CrossingPanes, EachRowShowsHowItsCrossingWasScored)
{
    Pass(101, 10);
    Pass(102, 11);
    Pass(101, 40);
    Pass(102, 40.5, 30); // below the minimum power
    Pass(102, 41, 100, 2); // in the pit loop
    Race().SetFlagState(FlagState::Caution);
    Pass(101, 70);
    Race().SetFlagState(FlagState::CautionScore);
    Pass(102, 71);
    Race().SetFlagState(FlagState::RedFlag);
    Pass(103, 100); // a transponder nobody was assigned
    Race().SetFlagState(FlagState::PreStart);
    Pass(101, 101);
    Race().SetFlagState(FlagState::Green);
    Pass(101, 130);
    Pass(102, 131);
    Select(11, 11);
    page->OnDeleteCrossing();
    page->ShownSession().Commands().InsertManualCrossing(12, 101);
    Select(13, 13);
    page->OnInsertLap();
    page->ShownSession().Commands().Finish();
    {
        CRaceData &race = Race();
        std::lock_guard lock(race.Mutex());
        race.m_crossings[9].m_bForceCount = 1;
        race.m_crossings[9].m_bBackupDup = 1;
    }

    constexpr COLORREF kFixed = CLR_DEFAULT;
    const struct
    {
        int row;
        std::vector<std::string> texts;
        COLORREF back; // of the row's cells after the index
        int weight;
        int indexWeight;
        COLORREF indexBack; // CLR_DEFAULT: the fixed column's own
        int indexImage;
    } rows[] = {
        {0, {"Index", "No.", "Name", "Trns ID", "Lap", "Laptime", "Speed", "Hits/Power", "Misc"},
         kFixed, 400, 400, kFixed, -1},
        {1, {"1-L  ", "1", " ", "101", "---", "---", "---", "100/50.0", ""}, kLeaderBlue, 700, 800,
         kLeaderBlue, -1},
        {2, {"2  ", "2", " ", "102", "---", "---", "---", "100/50.0", ""}, kWhite, 400, 400, kFixed, -1},
        {3, {"3-L  ", "1", " ", "101", "1", "30.000", "120.000", "100/50.0", ""}, kLeaderBlue, 700,
         800, kLeaderBlue, -1},
        {4, {"4-Min  ", "2", " ", "102", "---", "---", "---", "100/15.0", ""}, RGB(128, 128, 128),
         400, 400, kFixed, -1},
        {5, {"5-P  ", "2", " ", "102", "1", "30.000", "120.000", "100/50.0", ""}, kWhite, 400, 400,
         kFixed, -1},
        {6, {"6-L-Y  ", "1", " ", "101", "1", "---", "---", "100/50.0", ""}, RGB(255, 185, 0), 400,
         800, kLeaderBlue, -1},
        {7, {"7-L-YS  ", "2", " ", "102", "2", "30.000", "120.000", "100/50.0", ""}, kLeaderBlue,
         700, 800, kLeaderBlue, -1},
        {8, {"8-RF  ", "ID=103", " ", "103", "---", "---", "---", "100/50.0", ""}, RGB(255, 0, 0), 400,
         400, kFixed, -1},
        {9, {"9-Pre  ", "1", " ", "101", "1", "---", "---", "100/50.0", ""}, RGB(0, 174, 239), 400,
         400, kFixed, -1},
        {10, {"10-B  ", "1", " ", "101", "2", "01:00.000", "60.000", "100/50.0", ""},
         RGB(150, 150, 150), 400, 400, kFixed, kForceCountImage},
        {11, {"11-Del  ", "2", " ", "102", "---", "---", "---", "100/50.0", ""}, RGB(128, 128, 128),
         400, 400, kFixed, -1},
        {12, {"12-L  ", "1", " ", "101", "3", "02.000M", "Manual", "---", ""}, kLeaderBlue, 700, 800,
         kLeaderBlue, -1},
        {13, {"13  ", "Lap+1", "", "", "", "", "", "---", ""}, kWhite, 700, 400, kFixed, -1},
        {14, {"", "", "", "", "", "", "", "", ""}, kWhite, 400, 400, kFixed, kFinishFlagImage},
        {15, {"", "", "", "", "", "", "", "", ""}, kWhite, 400, 400, kFixed, -1},
    };
    CGridCtrl &grid = All();
    const COLORREF fixedBack = grid.GetDefaultCell(false, true)->GetBackColor();
    const COLORREF headingBack = grid.GetDefaultCell(true, false)->GetBackColor();
    for (const auto &r : rows) {
        for (int col = 0; col < kAllCrossingsColumnCount; ++col)
            EXPECT_EQ(Text(grid, r.row, col), r.texts[static_cast<std::size_t>(col)])
                << "row " << r.row << " col " << col;
        EXPECT_EQ(grid.GetItemBackColor(r.row, 1), r.back == kFixed ? headingBack : r.back) << r.row;
        EXPECT_EQ(Weight(grid, r.row, 1), r.weight) << r.row;
        EXPECT_EQ(Weight(grid, r.row, 0), r.indexWeight) << r.row;
        EXPECT_EQ(grid.GetItemBackColor(r.row, 0),
                  r.indexBack != kFixed ? r.indexBack : r.row == 0 ? headingBack : fixedBack)
            << r.row;
        EXPECT_EQ(grid.GetItemImage(r.row, 0), r.indexImage) << r.row;
    }
    // The finish flag shows its image in every cell; a transponder's racer without a car
    // number is named by the transponder, in black under the red flag.
    EXPECT_EQ(grid.GetItemImage(14, 5), kFinishFlagImage);
    EXPECT_EQ(grid.GetItemTextColor(8, 1), RGB(0, 0, 0));
    // The manual crossing's hits are only a dash, not in the leader's style.
    EXPECT_EQ(Weight(grid, 12, 7), 400);

    // A printout's copy of the log makes every cell as the pane shows it, and none past the
    // log as it was copied: a crossing after the copy is not in it.
    const AllCrossingsCopy copy(Race(), Link().m_decoderType);
    std::vector<CrossingCell> shown;
    int logRows = 0;
    {
        std::lock_guard lock(Race().Mutex());
        logRows = static_cast<int>(Race().m_crossings.size()) + 1;
        for (int row = 0; row < logRows; ++row)
            for (int col = 0; col < kAllCrossingsColumnCount; ++col)
                shown.push_back(AllCrossingsCell(Race(), row, col, Link().m_decoderType));
    }
    Pass(101, 160);
    for (int col = 0; col < kAllCrossingsColumnCount; ++col)
        shown.push_back({});
    for (int row = 0; row <= logRows; ++row) {
        for (int col = 0; col < kAllCrossingsColumnCount; ++col) {
            const CrossingCell copied = copy.Cell(row, col);
            const CrossingCell &expected = shown[static_cast<std::size_t>(row * kAllCrossingsColumnCount + col)];
            const auto where = [&] { return "row " + std::to_string(row) + " col " + std::to_string(col); };
            EXPECT_EQ(copied.text, expected.text) << where();
            EXPECT_EQ(copied.back, expected.back) << where();
            EXPECT_EQ(copied.textColor, expected.textColor) << where();
            EXPECT_EQ(copied.weight, expected.weight) << where();
            EXPECT_EQ(copied.image, expected.image) << where();
        }
    }

    // Hide Deleted and Hide Filtered take the rows of those crossings out of sight, and give
    // them back.
    const int height = grid.GetRowHeight(11);
    ASSERT_GT(height, 0);
    g_HideDeleted = 1;
    page->AllPane().ApplyRowHiding();
    EXPECT_EQ(grid.GetRowHeight(11), 0);
    EXPECT_EQ(grid.GetRowHeight(4), height);
    g_HideFiltered = 1;
    g_HideDeleted = 0;
    page->AllPane().ApplyRowHiding();
    EXPECT_EQ(grid.GetRowHeight(11), height);
    EXPECT_EQ(grid.GetRowHeight(4), 0);
    g_HideFiltered = 0;
    page->AllPane().ApplyRowHiding();
    EXPECT_EQ(grid.GetRowHeight(4), height);
}

TEST_F(CrossingPanes, LapTimesUnderCautionAZeroLapAndTheBreakoutMargin)
{
    CRaceData &race = Race();
    {
        std::lock_guard lock(race.Mutex());
        race.m_assignments[0].m_qualifyTime = 31 * static_cast<std::int64_t>(g_TicksPerSecond);
    }
    race.Rescore(true);
    Pass(101, 10);
    Pass(101, 40);   // 30 s: a breakout of a 31 s qualifier with a margin of 1 s
    Pass(101, 70.5); // 30.5 s
    race.SetFlagState(FlagState::Caution);
    Pass(101, 100);
    race.SetFlagState(FlagState::Green);
    race.m_breakoutSec = 1.0f;
    {
        // Two crossings at the same time: a lap of no length has no speed.
        std::lock_guard lock(race.Mutex());
        CrossingRecord &zero = race.m_crossings[2];
        zero.m_prevTime = zero.m_time;
    }
    CGridCtrl &grid = All();
    const COLORREF breakout = RGB(255, 120, 0);
    EXPECT_EQ(grid.GetItemBackColor(2, 5), breakout);
    EXPECT_EQ(Text(grid, 3, 5), "00.000");
    EXPECT_EQ(Text(grid, 3, 6), "---");
    EXPECT_EQ(Text(grid, 4, 5), "---");
    g_ShowCautionTimeSpeed = 1;
    EXPECT_EQ(Text(grid, 4, 5), "29.500");
    EXPECT_EQ(Text(grid, 4, 6), "122.034");
    g_ShowCautionTimeSpeed = 0;

    // The single pane marks the breakout on the speed, and only with a margin above 0.
    page->SinglePane().m_selectedTx = 101;
    page->SinglePane().FillRacerCrossings();
    EXPECT_EQ(Single().GetItemBackColor(2, 6), breakout);
    EXPECT_EQ(Text(Single(), 3, 6), "---");
    EXPECT_EQ(Single().GetItemBackColor(3, 6), kWhite);
    race.m_breakoutSec = 0.0f;
    EXPECT_EQ(Single().GetItemBackColor(2, 6), kWhite);
    EXPECT_EQ(grid.GetItemBackColor(2, 5), breakout);
    // A racer without a qualifying time never breaks out.
    {
        std::lock_guard lock(race.Mutex());
        race.m_assignments[0].m_qualifyTime = 0;
    }
    race.Rescore(true);
    EXPECT_NE(grid.GetItemBackColor(2, 5), breakout);
}

TEST_F(CrossingPanes, TheHundredthCrossingRaisesTheRowCountToTwoHundredBeforeItIsShown)
{
    CGridCtrl &grid = All();
    EXPECT_EQ(grid.GetRowCount(), 100);
    EXPECT_EQ(Text(grid, 1, 0), "");
    for (int i = 0; i < 99; ++i)
        Pass(101 + i % 2, 10.0 + i);
    EXPECT_EQ(grid.GetRowCount(), 100);
    Pass(101, 200);
    EXPECT_EQ(grid.GetRowCount(), 200);
    EXPECT_EQ(grid.GetFocusCell().row, 100);
    EXPECT_EQ(Text(grid, 100, 3), "101");

    // With Scroll Lock the grid grows but the view stays where it is.
    Race().m_bScrollLock = 1;
    grid.SetFocusCell(5, 1);
    Pass(102, 201);
    EXPECT_EQ(grid.GetFocusCell(), CellId(5, 1));
    Race().m_bScrollLock = 0;
}

// Entries put in by hand grow the grid by the rule the decoder's crossings grow it by: past the
// thousandth entry the Index column is as wide as a pane set up afresh for the log makes it.
TEST_F(CrossingPanes, EntriesPutInByHandGrowTheRowsAndTheIndexAsCrossingsDo)
{
    // 899 crossings shown: 999 rows, indexes of three digits; then 99 more, which fit.
    for (const int crossings : {899, 99}) {
        for (int i = 0; i < crossings; ++i)
            Engine().TakeCrossing(Passing(101 + i % 2, 10.0 + static_cast<double>(m_passSeq)));
        PostAppMessage(window->SessionNotices(), WM_DECODER_PASSINGS, 0, 0);
        PumpUntilPassingsShown();
    }
    ASSERT_EQ(All().GetRowCount(), 999);
    for (int entry = 0; entry < 2; ++entry)
        ASSERT_TRUE(page->ShownSession().Commands().InsertManualCrossing(2, 101));
    ASSERT_EQ(Race().m_crossings.size(), 1000u);
    EXPECT_EQ(All().GetRowCount(), 1099);
    const int width = All().GetColumnWidth(0);

    page->AllPane().SetupGrid(true);
    page->AllPane().Refill();
    EXPECT_GE(width, All().GetColumnWidth(0));
}

// Past the hundredth crossing, a lap leader's crossing under caution shows its index whole
// ("104-L-Y", drawn heavier than the rest) at the size the window opens with and wider, with
// the time of day beside it too.
TEST_F(CrossingPanes, ALeadersIndexUnderCautionPastTheHundredthCrossingShowsWhole)
{
    double time = 10.0;
    for (int crossing = 0; crossing < 104; ++crossing, time += 15.0)
        Pass(101 + crossing % 2, time);
    Key(Qt::Key_F3);
    Pass(101, time);
    Pass(102, time + 1.0);
    const int rows = static_cast<int>(Race().m_crossings.size());
    int leaders = 0;
    for (int row = 100; row <= rows; ++row)
        leaders += Text(All(), row, 0).find("-L-Y") != std::string::npos ? 1 : 0;
    ASSERT_GT(leaders, 0) << "a lap leader's crossing under caution";
    for (const bool timeOfDay : {false, true}) {
        g_ShowTOD = timeOfDay ? 1 : 0;
        page->AllPane().SetupGrid(true);
        for (const int width : {1101, 1500}) {
            window->resize(width, 725);
            Pump();
            for (const std::string &fault : GridCellFaults(All()))
                if (fault.find(", column 0 ") != std::string::npos)
                    ADD_FAILURE() << fault << " at " << width << " wide, time of day " << timeOfDay;
        }
    }
    g_ShowTOD = 0;
}

TEST_F(CrossingPanes, TheSinglePaneListsOneRacersCrossingsWithTheCounterMarkers)
{
    CGridCtrl &grid = Single();
    for (int row = 1; row < grid.GetRowCount(); ++row)
        EXPECT_EQ(Text(grid, row, 0), "") << row;
    EXPECT_EQ(Text(grid, 0, 7), "Hits/Power");

    for (int lap = 0; lap < 25; ++lap) {
        Pass(101, 10.0 + lap * 30);
        Pass(102, 11.0 + lap * 30);
    }
    Select(21, 21);
    page->OnInsertLap();
    page->ShownSession().Commands().InsertManualCrossing(52, 101);
    page->SinglePane().m_selectedTx = 101;
    page->SinglePane().FillRacerCrossings();
    EXPECT_EQ(g_SingleTx.load(), 101);
    // 25 crossings, the marker and the manual crossing.
    EXPECT_EQ(grid.GetRowCount(), 28);
    EXPECT_EQ(Text(grid, 1, 0), "1  ");
    EXPECT_EQ(Text(grid, 1, 4), "---");
    EXPECT_EQ(Text(grid, 2, 4), "1");
    EXPECT_EQ(Text(grid, 11, 1), "Lap+1");
    EXPECT_EQ(Weight(grid, 11, 1), 700);
    EXPECT_EQ(Text(grid, 11, 3), "");
    EXPECT_EQ(Text(grid, 12, 3), "101");
    EXPECT_EQ(Text(grid, 12, 4), "11") << "the marker credits every later lap";
    EXPECT_EQ(Text(grid, 26, 4), "25");
    EXPECT_EQ(Text(grid, 27, 5), "Manual");
    EXPECT_EQ(Text(grid, 27, 6), "Manual");
    EXPECT_EQ(Text(grid, 27, 7), "---");
    EXPECT_EQ(Text(grid, 26, 5), "30.000");
    EXPECT_EQ(Text(grid, 26, 6), "120.000");
    EXPECT_EQ(Text(grid, 26, 1), "1");
    EXPECT_EQ(Weight(grid, 2, 1), 400) << "no lap leaders here";

    // Following the newest crossing, and a racer's rows found again after an edit moved them.
    page->PaneTabs().SelectTab(1);
    Pass(101, 800);
    EXPECT_EQ(grid.GetRowCount(), 29);
    EXPECT_EQ(grid.GetFocusCell().row, 28);
    Select(2, 2);
    page->OnInsertLap();
    EXPECT_EQ(Text(grid, 2, 1), "Lap+1");
    EXPECT_EQ(Text(grid, 3, 3), "101");

    // Printed in the grid's format from a copy of his rows taken at once: the texts the pane
    // shows, and not a crossing that comes in while the pages are made.
    const auto line = [&grid](int row) {
        std::string texts;
        for (int col = 0; col < kSingleCrossingsColumnCount; ++col) {
            const std::string text = Text(grid, row, col);
            const auto last = text.find_last_not_of(' ');
            if (last != std::string::npos)
                texts += (texts.empty() ? "" : " ") + text.substr(0, last + 1);
        }
        return texts;
    };
    const int rows = grid.GetRowCount();
    std::vector<std::string> shown;
    for (int row = 1; row < rows; ++row)
        shown.push_back(line(row));
    const std::string pdf = m_dir.File("single.pdf");
    const auto previous = CGridCtrl::SetPrintSetupHook([&pdf](QPrinter &printer) {
        SetUpPdfPrinter(printer, pdf);
        return true;
    });
    grid.PrintGrid();
    CGridCtrl::SetPrintSetupHook(previous);
    Pass(101, 2000);
    ASSERT_EQ(grid.GetRowCount(), rows + 1);
    WaitForPrintJobs();
    Pump();
    std::string printed = ReadPdf(pdf).AllText();
    printed = std::regex_replace(printed, std::regex(" +"), " ");
    for (const std::string &texts : shown)
        EXPECT_NE(printed.find(" " + texts + "\n"), std::string::npos) << texts << " in\n" << printed;
    EXPECT_EQ(printed.find(" " + line(rows) + "\n"), std::string::npos) << line(rows);
}

// New crossings at the bottom of a full pane scroll the rows already drawn and draw only their
// own: what is on the screen must be what drawing the whole pane afresh gives, also with a
// hidden row among them and a crossing logged among the earlier ones.
TEST_F(CrossingPanes, NewCrossingsScrolledIntoViewLookAsTheWholePaneDrawnAfresh)
{
    window->resize(900, 700);
    window->show();
    PumpFor(std::chrono::milliseconds(50));
    CGridCtrl &grid = All();
    QWidget *view = grid.viewport();
    const auto onScreen = [&] {
        const QPoint at = view->mapTo(window.get(), QPoint(0, 0));
        return window->screen()
            ->grabWindow(window->winId(), at.x(), at.y(), view->width(), view->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    // Of the part of the pane the window shows.
    const auto drawnAfresh = [&] {
        const QImage shown = onScreen();
        return view->grab().toImage().convertToFormat(QImage::Format_RGB32).copy(0, 0, shown.width(), shown.height());
    };
    for (int i = 0; i < 59; ++i)
        Engine().TakeCrossing(Passing(101 + i % 2, 10.0 + i));
    Pass(102, 69.0);
    PumpFor(std::chrono::milliseconds(20));
    ASSERT_GT(grid.GetTopLeftScrolledCell().row, 1) << "the pane has scrolled";
    g_HideFiltered = 1;
    for (int i = 60; i < 75; ++i) {
        Pass(101 + i % 2, 10.0 + i, i == 70 ? 20 : 100);
        PumpFor(std::chrono::milliseconds(5));
        ASSERT_TRUE(onScreen() == drawnAfresh()) << "after crossing " << i;
    }
    Pass(102, 70.5);
    PumpFor(std::chrono::milliseconds(5));
    EXPECT_TRUE(onScreen() == drawnAfresh()) << "after a crossing among the earlier ones";
}
