// The standings printouts to PDF: the page frame, the rows per page and page breaks, which
// entries each kind prints, and texts printed as they stand.

#include "tests/print/printoutfixture.h"
#include "print/printdc.h"
#include "tests/print/bitmapfiles.h"
#include "tests/print/recordingdevice.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <regex>

namespace {

using StandingsPrintouts = PrintoutFixture;

bool Has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// The first page holds as many rows as fit above the bottom margin; one entry more starts a
// second page with the heading row and that one row, and every page carries the footer.
TEST_F(StandingsPrintouts, FirstPageRowsExactlyFillOnePageAndOneMoreStartsTheNext)
{
    const PdfFile empty = Print(1);
    EXPECT_EQ(empty.pages, 1);
    const int rows = m_layout.rowsFirst;
    ASSERT_GT(rows, 20);
    EXPECT_TRUE(Has(empty.AllText(), "PLACE"));
    EXPECT_TRUE(Has(empty.AllText(), "Scored Time"));

    Standings(rows);
    const PdfFile full = Print(1);
    EXPECT_EQ(full.pages, 1);
    EXPECT_EQ(m_layout.pages, 1);
    EXPECT_TRUE(Has(full.AllText(), Name(rows - 1)));

    Standings(rows + 1);
    const PdfFile over = Print(1);
    ASSERT_EQ(over.pages, 2);
    EXPECT_FALSE(Has(over.pageTexts[0], Name(rows)));
    EXPECT_TRUE(Has(over.pageTexts[1], Name(rows)));
    EXPECT_TRUE(Has(over.pageTexts[1], "Place"));
    EXPECT_FALSE(Has(over.pageTexts[1], "PLACE"));
    for (const std::string &page : over.pageTexts)
        EXPECT_TRUE(Has(page, "By Corvanel (www.corvanel.com)"));
    EXPECT_GT(m_layout.rowsLater, rows);
}

TEST_F(StandingsPrintouts, EachKindPrintsItsListAndStopsWhereItShould)
{
    {
        std::lock_guard lock(race.Mutex());
        for (RacerList *list : {&race.m_racers, &race.m_officialList})
            for (int r = 0; r < 4; ++r)
                list->AddTail(Entry(r, r < 2));
        for (int r = 0; r < 4; ++r)
            race.m_sortedRacers.Add(Entry(r, r < 2));
    }
    const struct
    {
        int kind;
        const char *title;
        int printed;
    } kinds[] = {{1, "PLACE", 4}, {2, "PLACE", 2}, {3, "QUALIFY", 2}, {6, "PLACE - Overall", 4},
                 {7, "PLACE - Overall", 2}, {8, "QUALIFY - Overall", 2}};
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.kind);
        const std::string text = Print(k.kind).AllText();
        EXPECT_TRUE(Has(text, k.title));
        for (int r = 0; r < 4; ++r)
            EXPECT_EQ(Has(text, Name(r) + ", Ann"), r < k.printed) << Name(r);
    }
    race.m_bSortByMisc = 1;
    EXPECT_TRUE(Has(Print(7).AllText(), "PLACE - Sorted"));
    EXPECT_TRUE(Has(Print(8).AllText(), "QUALIFY - Sorted"));
    race.m_bSortByMisc = 0;
}

TEST_F(StandingsPrintouts, PlaceColumnsShowLapsLagAndTimes)
{
    race.m_bCountFirstCross = 0;
    Race(3, 3);
    {
        // The third racer is a lap down, taken away by an adjustment.
        std::lock_guard lock(race.Mutex());
        race.m_racers[2].m_laps -= 1;
        race.m_racers[2].m_adjust = -1;
    }
    const std::string text = Print(2).AllText();
    // Two laps shown of three crossings; the second racer half a second behind the leader; the
    // adjusted count marked as the place grid marks it.
    EXPECT_TRUE(std::regex_search(text, std::regex("1 +1 +R000, Ann +100 +2 +00\\.000")))
        << text;
    EXPECT_TRUE(std::regex_search(text, std::regex("2 +2 +R001, Ann +101 +2 +-00\\.500")));
    EXPECT_TRUE(std::regex_search(text, std::regex("3 +3 +R002, Ann +102 +1\\* +-1 Laps"))) << text;
}

// Texts from the data are printed as they stand, "%" and all; an empty session name prints as
// "????" and an unset race date leaves the date empty.
TEST_F(StandingsPrintouts, HeaderPrintsTheDataAsTyped)
{
    g_OrgName = "Club 100% %s";
    {
        std::lock_guard lock(race.Mutex());
        race.m_strPrintNotes = "Track 100% dry\n%s %d %n";
        race.m_raceDate = RaceDateTime();
        race.m_racers.AddTail(Entry(0));
    }
    const std::string unnamed = Print(2, "").AllText();
    EXPECT_TRUE(Has(unnamed, "Session: ????")) << unnamed;
    EXPECT_TRUE(std::regex_search(unnamed, std::regex("Date/Time: *\n")));
    EXPECT_TRUE(Has(unnamed, "Track 100% dry"));
    EXPECT_TRUE(Has(unnamed, "%s %d %n"));
    EXPECT_TRUE(Has(unnamed, "Club 100% %s"));

    race.m_raceDate = {true, 1700000000};
    const std::string named = Print(2, "Pro %d").AllText();
    EXPECT_TRUE(Has(named, "Session: Pro %d"));
    EXPECT_TRUE(std::regex_search(named, std::regex("Date/Time: November 1[45], 2023 - \\d\\d:\\d\\d[AP]M")));
    EXPECT_TRUE(Has(named, "Elapsed Time: 00:00:00, Elapsed Green: 00:00:00"));
}

TEST_F(StandingsPrintouts, PictureIsPrintedOnlyWhenAskedForAndThere)
{
    const std::string picture = m_dir.File("logo.bmp");
    WriteFileBytes(picture, Bitmap24({{0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFFFF}}));
    const struct
    {
        std::uint32_t printImage;
        std::string path;
        int images;
    } cases[] = {{1, picture, 1}, {0, picture, 0}, {1, "", 0}, {1, m_dir.File("gone.bmp"), 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        race.m_bPrintImage = c.printImage;
        g_PrintImagePath = c.path;
        EXPECT_EQ(Print(1).images, c.images);
    }
    race.m_bPrintImage = 0;
}

// Paper narrower than 8 inches: the table ends at the widest of 7.9, 7.8, ... inches that fits.
TEST_F(StandingsPrintouts, NarrowPaperEndsTheTableAtTheWidestEdgeThatFits)
{
    constexpr int kDpi = 300;
    RecordingDevice device(7.75, 10.5, kDpi);
    QPainter painter(&device);
    CPrintDC dc(painter, [&device] { return device.NewPage(); }, 1);
    CResultsPrinter printer(race);
    printer.Print(dc, 1);
    double edge = 8.0;
    for (int step = 0; step < 3; ++step)
        edge -= 0.1;
    int spanning = 0;
    for (const RecordingDevice::Shape &shape : device.shapes) {
        const QRectF bounds = shape.points.boundingRect();
        spanning += bounds.left() == 0 && bounds.right() == static_cast<int>(edge * kDpi);
    }
    // The heading band of the fitted table and of the first page's grid, each with its frame.
    EXPECT_EQ(spanning, 4);
    EXPECT_EQ(printer.LastLayout().pages, 1);
}

// A racer without a valid crossing right after a full first page ends the printout there: no
// page is started for the rows that are not printed.
TEST_F(StandingsPrintouts, StopAfterAFullPageLeavesNoEmptyPage)
{
    Print(2);
    const int rows = m_layout.rowsFirst;
    Standings(rows);
    {
        std::lock_guard lock(race.Mutex());
        race.m_racers.AddTail(Entry(rows, false));
    }
    EXPECT_EQ(Print(2).pages, 1);
    EXPECT_EQ(Print(1).pages, 2);
}

// Paper too short for even one row under the frame still prints every racer, one a page.
TEST_F(StandingsPrintouts, PaperShorterThanTheLayoutStillEnds)
{
    Standings(3);
    for (int kind : {1, 9, 10}) {
        SCOPED_TRACE(kind);
        RecordingDevice device(8.5, 2.0, 300);
        QPainter painter(&device);
        CPrintDC dc(painter, [&device] { return device.NewPage(); }, 1);
        CResultsPrinter printer(race);
        printer.Print(dc, kind);
        EXPECT_EQ(printer.LastLayout().pages, kind == 1 ? 4 : 1);
        EXPECT_EQ(device.page, printer.LastLayout().pages);
    }
}

TEST_F(StandingsPrintouts, CancelledPrintDialogPrintsNothing)
{
    CResultsPrinter printer(race);
    const auto previous = CResultsPrinter::SetPrintSetupHook([](QPrinter &) { return false; });
    EXPECT_EQ(printer.Print(1), -1);
    CResultsPrinter::SetPrintSetupHook(previous);
    EXPECT_EQ(printer.LastLayout().pages, 0);
}

} // namespace

// Long names with accents, in a field timed past the hour: the PLACE printout shows each name
// whole, its columns sized to their texts within the page.
TEST_F(StandingsPrintouts, PlaceShowsLongNamesWholeWithinThePage)
{
    const char *const names[][2] = {{"Vandenberghe-Moreau", "Anastasia"},
                                    {"M\xfcller-L\xfc" "denscheidt", "J\xfcrgen"},
                                    {"Rennfahrer-\xc5ngstr\xf6m 000", "Zo\xeb-Fran\xe7oise"}};
    for (int r = 0; r < 3; ++r)
        Assign(100 + r, 0, std::to_string(100 + r), names[r][1], names[r][0]);
    race.SetFlagState(FlagState::Green);
    for (int lap = 0; lap < 4; ++lap)
        for (int r = 0; r < 3; ++r)
            Cross(100 + r, 10.0 + lap * 1500.0 + r * 70.0);
    const PdfFile pdf = Print(2);
    EXPECT_EQ(pdf.pages, 1);
    const std::string text = pdf.AllText();
    // Each on its row's line, apart from the car number before it and the transponder after.
    const char *const rows[] = {"100 +Vandenberghe-Moreau, Anastasia +100 ",
                                "101 +M\xc3\xbcller-L\xc3\xbc" "denscheidt, J\xc3\xbcrgen +101 ",
                                "102 +Rennfahrer-\xc3\x85ngstr\xc3\xb6m 000, Zo\xc3\xab-Fran\xc3\xa7oise +102 "};
    for (const char *row : rows)
        EXPECT_TRUE(std::regex_search(text, std::regex(row))) << row << " in\n" << text;
}
