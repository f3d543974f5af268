// The crossing logs, the lap chart and the race order to PDF.

#include "tests/print/printoutfixture.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace {

using CrossingsPrintouts = PrintoutFixture;

bool Has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// The words of the first line after the one that holds the title: the grid's lap numbers.
std::string LineAfter(const std::string &page, const std::string &title)
{
    std::istringstream lines(page);
    bool seen = false;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string joined;
        for (std::string word; words >> word;)
            joined += (joined.empty() ? "" : " ") + word;
        if (seen && !joined.empty())
            return joined;
        seen = seen || Has(line, title);
    }
    return {};
}

std::string Numbers(int from, int to)
{
    std::string joined;
    for (int n = from; n <= to; ++n)
        joined += (n == from ? "" : " ") + std::to_string(n);
    return joined;
}

TEST_F(CrossingsPrintouts, AllCrossingsShowMarkersDeletedAndManualCrossings)
{
    Race(2, 3);
    {
        std::lock_guard lock(race.Mutex());
        race.m_crossings.insert(race.m_crossings.begin() + 2, MakeMarker(kCounterMarkerTx, Ticks(40)));
        race.m_crossings.push_back(MakeMarker(kFinishMarkerTx, Ticks(200)));
        race.m_crossings[1].m_bDeleted = 1;
    }
    race.Rescore(false);
    {
        std::lock_guard lock(race.Mutex());
        race.m_crossings[4].m_bManual = 1;
    }
    const PdfFile pdf = Print(4);
    ASSERT_EQ(pdf.pages, 1);
    const std::string text = pdf.AllText();
    EXPECT_TRUE(Has(text, "Crossings - All"));
    EXPECT_TRUE(std::regex_search(text, std::regex("3 +Lap\\+1 +--- +--- +--- +--- +---")));
    EXPECT_TRUE(std::regex_search(text, std::regex("\\d+ +FINISH +--- ")));
    EXPECT_TRUE(std::regex_search(text, std::regex("2 Del +2 +R001, Ann +101")));
    EXPECT_TRUE(std::regex_search(text, std::regex("5 +2 +R001, Ann +101 +1 +Manual +Manual +---")));
    EXPECT_TRUE(Has(text, "100/50.0"));
}

TEST_F(CrossingsPrintouts, FooterIsOnEveryPageOfALongLog)
{
    Race(3, 40);
    const PdfFile pdf = Print(4);
    const int rows = m_layout.rowsFirst, later = m_layout.rowsLater;
    ASSERT_GT(later, 0);
    EXPECT_EQ(pdf.pages, 1 + (120 - rows + later - 1) / later);
    ASSERT_EQ(static_cast<int>(pdf.pageTexts.size()), pdf.pages);
    for (const std::string &page : pdf.pageTexts)
        EXPECT_TRUE(Has(page, "By Corvanel (www.corvanel.com)"));
    EXPECT_TRUE(Has(pdf.pageTexts.back(), "120 "));
}

// Every page's footer stands below the last rule of its table, on paper long enough for the
// table to reach past the footer's usual place: the standings, the crossings, the lap chart
// and the race order.
TEST_F(CrossingsPrintouts, TheFooterStandsBelowTheLastRuleOfEveryPage)
{
    m_paper = QPageSize::A4;
    race.m_bCountFirstCross = 1;
    Race(3, 40);
    for (int kind : {1, 4, 9, 10}) {
        const PdfFile pdf = Print(kind);
        int footers = 0;
        for (int page = 1; page <= pdf.pages; ++page) {
            const std::vector<PdfWord> words = ReadPdfWords(m_lastPdf, page);
            for (std::size_t i = 0; i + 1 < words.size(); ++i) {
                if (words[i].text != "By" || words[i + 1].text != "Corvanel")
                    continue;
                ++footers;
                // Rules run across the table: at least three inches.
                const double rule = LowestRule(m_lastPdf, page, 216);
                ASSERT_GT(rule, 0) << "kind " << kind << ", page " << page;
                EXPECT_GT(words[i].yMin, rule) << "kind " << kind << ", page " << page;
            }
        }
        EXPECT_GT(footers, 0) << "kind " << kind;
    }
}

// One racer's crossings: exactly a first page of them prints one page; one more starts a second
// page whose rows are numbered from 1 again.
TEST_F(CrossingsPrintouts, SingleRacerRowsFillTheFirstPageExactly)
{
    Print(5, "Heat 1", 100);
    const int rows = m_layout.rowsFirst;
    ASSERT_GT(rows, 20);
    Race(2, rows);
    EXPECT_EQ(Print(5, "Heat 1", 100).pages, 1);
    Cross(100, 10.0 + rows * 60.0);
    const PdfFile pdf = Print(5, "Heat 1", 100);
    ASSERT_EQ(pdf.pages, 2);
    EXPECT_TRUE(std::regex_search(pdf.pageTexts[1], std::regex("(^|\n) *1 +1 +R000, Ann +100 ")));
    EXPECT_FALSE(Has(pdf.AllText(), "R001"));
    EXPECT_TRUE(Has(pdf.pageTexts[0], "Crossings - Single"));
}

// 30 laps: laps 1 to 24 on the first page, 25 to 30 on the second; the race order carries its
// footer on every page, the lap chart on its last.
TEST_F(CrossingsPrintouts, ThirtyLapsOfLapChartAndRaceOrderTakeTwoPages)
{
    race.m_bCountFirstCross = 1;
    Race(3, 30);
    const PdfFile chart = Print(9);
    ASSERT_EQ(chart.pages, 2);
    EXPECT_EQ(LineAfter(chart.pageTexts[0], "Lap Chart"), Numbers(1, 24));
    EXPECT_EQ(LineAfter(chart.pageTexts[1], "Lap Chart"), Numbers(25, 30));
    EXPECT_FALSE(Has(chart.pageTexts[0], "By Corvanel"));
    EXPECT_TRUE(Has(chart.pageTexts[1], "By Corvanel"));

    const PdfFile order = Print(10);
    ASSERT_EQ(order.pages, 2);
    EXPECT_EQ(LineAfter(order.pageTexts[1], "Race Order by Lap"), Numbers(25, 30));
    for (const std::string &page : order.pageTexts)
        EXPECT_TRUE(Has(page, "By Corvanel"));
}

TEST_F(CrossingsPrintouts, LapChartStartsAtLapZeroWithoutTheFirstCrossingCounted)
{
    race.m_bCountFirstCross = 0;
    Race(2, 4);
    const PdfFile chart = Print(9);
    ASSERT_EQ(chart.pages, 1);
    EXPECT_EQ(LineAfter(chart.pageTexts[0], "Lap Chart"), Numbers(0, 3));
    EXPECT_EQ(LineAfter(Print(10).pageTexts[0], "Race Order by Lap"), Numbers(1, 3));
}

// More cars than a page has positions: the next positions follow on more pages, for every lap.
TEST_F(CrossingsPrintouts, PositionsBeyondThePageFollowOnMorePages)
{
    Print(9);
    const int positions = m_layout.rowsFirst;
    ASSERT_GT(positions, 20);
    race.m_bCountFirstCross = 1;
    Race(positions + 2, 30);
    const PdfFile chart = Print(9);
    ASSERT_EQ(chart.pages, 4);
    // The third page's position column goes on from where the first page's ended.
    EXPECT_TRUE(std::regex_search(chart.pageTexts[2],
                                  std::regex("(^|\n) *" + std::to_string(positions + 1) + " +")));
    EXPECT_EQ(Print(10).pages, 4);
}

// Cars that drop out before the last lap leave it shorter than the laps before: the positions
// beyond the first page still follow on pages of their own.
TEST_F(CrossingsPrintouts, PositionsBeyondThePageFollowEvenWhenTheLastLapIsShort)
{
    Print(10);
    const int positions = m_layout.rowsFirst;
    race.m_bCountFirstCross = 1;
    const int cars = positions + 3;
    for (int r = 0; r < cars; ++r)
        Assign(100 + r, 0, std::to_string(r + 1), "Ann", Name(r));
    race.SetFlagState(FlagState::Green);
    for (int lap = 0; lap < 30; ++lap)
        for (int r = 0; r < cars; ++r)
            if (lap < 29 || r < positions)
                Cross(100 + r, 10.0 + lap * 60.0 + r * 0.5);
    const PdfFile order = Print(10);
    ASSERT_EQ(order.pages, 4);
    EXPECT_TRUE(std::regex_search(order.pageTexts[2],
                                  std::regex("(^|\n) *" + std::to_string(positions + 3) + " +" +
                                             std::to_string(positions + 3) + " ")));
}

TEST_F(CrossingsPrintouts, EmptySessionPrintsTheFrameAndAnEmptyGrid)
{
    for (int kind : {4, 5, 9, 10}) {
        SCOPED_TRACE(kind);
        const PdfFile pdf = Print(kind, "");
        EXPECT_EQ(pdf.pages, 1);
        EXPECT_TRUE(Has(pdf.AllText(), "Session: ????"));
        EXPECT_EQ(Has(pdf.AllText(), "By Corvanel"), kind != 10);
    }
}

} // namespace
