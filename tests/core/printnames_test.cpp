// The titles and job names of the Timing page's printouts, with and without a class name.

#include "core/printnames.h"

#include "engine/racedata.h"
#include "engine/racerrecord.h"

#include <gtest/gtest.h>

// Pins the exact texts built from a class name, a race or qualifying flag and, for a single racer,
// his record. Whole strings are compared, so one changed space or dash fails. An empty class name
// appears as "xxxx" in each kind of name tested with it.
TEST(PrintNames, DocumentNamesWithAndWithoutAClass)
{
    EXPECT_EQ(PlacePrintDocName("", false), "Session - xxxx - Place");
    EXPECT_EQ(PlacePrintDocName("", true), "Session - xxxx - Qual");
    EXPECT_EQ(PlacePrintDocName("Pro", false), "Session - Pro - Place");
    // Both times are in seconds: 3725 = 3600 + 2 * 60 + 5, hence 01:02:05.
    EXPECT_EQ(PlacePrintTitle("", false, 3725.0, 61.0),
              "Place - xxxx (Elapsed Time: 01:02:05, Elapsed Green: 00:01:01)");
    EXPECT_EQ(PlacePrintTitle("Pro", true, 3725.0, 61.0),
              "Qualify - Pro (Elapsed Time: 01:02:05, Elapsed Green: 00:01:01)");
    // The name keeps its trailing " - " so the printout's own name can be appended.
    EXPECT_EQ(AllPrintName("Pro") + "Lap Chart", "Session Pro - Lap Chart");
    EXPECT_EQ(AllPrintTitle("HEAT A"), "ALL - Session HEAT A") << "no dash at its end";
    EXPECT_EQ(ResultsPrintDocName("", false, false), "Session xxxx - Results");
    EXPECT_EQ(ResultsPrintDocName("Pro", true, true), "Session Pro - Results Q - Sorted");
    EXPECT_EQ(ResultsPrintName("Pro", true), "Session Pro - Results Q");
}

TEST(PrintNames, TheSingleRacersName)
{
    RacerRecord racer;
    racer.m_txId = 4711;
    EXPECT_EQ(SinglePrintName("Pro", racer), "Session Pro - Single - ID 4711");
    racer.m_carNo = "12";
    racer.m_lastName = "Lee";
    // The first name is empty but its separating space stays, hence two spaces before "Lee".
    EXPECT_EQ(SinglePrintName("", racer), "Session xxxx - Single - Racer 12 -  Lee");
}

TEST(PrintNames, NoDateTextWithoutAValidDate)
{
    EXPECT_EQ(PrintDateText(RaceDateTime{}), "");
    EXPECT_FALSE(PrintDateText(RaceDateTime::Now()).empty());
}
