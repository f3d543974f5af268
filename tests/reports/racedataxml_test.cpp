// The race-data document: the live file and the feed text against files written by hand, the
// rules in which the two versions differ as a table of cases, the session values' rules, and
// the live file's conditions and its replacement as a whole.

#include "reports/racedataxml.h"

#include "engine/raceengine.h"
#include "tests/reports/exportfixture.h"

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

class RaceDataXmlTest : public ExportFixture
{
protected:
    std::string Live()
    {
        std::string text;
        AppendRaceDataXml(text, RaceDataVersion::LiveFile, race);
        return text;
    }
    std::string Feed()
    {
        std::string text;
        BuildRaceDataXml(text, race);
        return text;
    }
    // The text of the first element of that name, or "<none>".
    static std::string ElementText(const std::string &text, const std::string &name, std::size_t nth = 0)
    {
        std::size_t at = 0;
        for (std::size_t i = 0; i <= nth; ++i) {
            at = text.find("<" + name + ">", i == 0 ? 0 : at + 1);
            if (at == std::string::npos)
                return "<none>";
        }
        const std::size_t start = at + name.size() + 2;
        return text.substr(start, text.find("</" + name + ">", start) - start);
    }
    std::string WrittenFile(const std::string &text, const char *name)
    {
        const std::string path = m_dir.File(name);
        WriteFileBytes(path, text);
        return path;
    }
};

TEST_F(RaceDataXmlTest, LiveFileAndFeedTextAreTheFilesWrittenByHand)
{
    FillSession();
    EXPECT_EQ(Live(), Golden("racedata_live.xml"));
    EXPECT_EQ(Feed(), Golden("racedata_feed.xml"));
    EXPECT_EQ(XmlLintErrors(WrittenFile(Live(), "live.xml")), "");
    EXPECT_EQ(XmlLintErrors(WrittenFile(Feed(), "feed.xml")), "");
}

TEST_F(RaceDataXmlTest, FeedTextIsAppendedToTheCallersText)
{
    FillSession();
    std::string text = "before";
    BuildRaceDataXml(text, race);
    EXPECT_EQ(text, "before" + Golden("racedata_feed.xml"));
}

// Where the live file and the feed text part ways, each on a change of the golden session.
struct VersionCase
{
    const char *what;
    void (*change)(RaceDataXmlTest &, CRaceData &);
    const char *element;
    std::size_t nth;
    const char *live;
    const char *feed;
};

const VersionCase kVersionCases[] = {
    {"gap is to the first racer shown in the live file, to the leader in the feed",
     [](RaceDataXmlTest &, CRaceData &race) {
         race.m_displayList.RemoveAll();
         race.m_displayList.AddTail(race.m_racers[1]);
         race.m_displayList.AddTail(race.m_racers[0]);
     },
     "LAG", 1, "1 Laps", "00.000"},
    {"live precision is PrecisionXML, the feed's Precision",
     [](RaceDataXmlTest &, CRaceData &) {
         g_PrecisionXML = 1;
         g_Precision = 2;
     },
     "LASTLAP", 0, "39.0", "39.00"},
    {"laps to go of 9999 are left out of the live file only",
     [](RaceDataXmlTest &, CRaceData &race) { race.m_raceLaps = 10002; }, "LAPSTOGO", 0, "", "9999"},
    {"crossing times follow WriteXmlTimes in the live file",
     [](RaceDataXmlTest &, CRaceData &) { g_WriteXmlTimes = 0; }, "CROSSTIME", 0, "<none>", "14:00:11.000"},
    {"crossing times follow WriteFtpXmlTimes in the feed",
     [](RaceDataXmlTest &, CRaceData &) { g_WriteFtpXmlTimes = 0; }, "CROSSTIME", 0, "14:00:11.000", "<none>"},
    {"the manual last lap shows its time with ShowManualTimes",
     [](RaceDataXmlTest &, CRaceData &) { g_ShowManualTimes = 1; }, "LASTLAP", 2, "---", "38.000"},
    {"the live file takes any last crossing: a deleted one hides the times",
     [](RaceDataXmlTest &, CRaceData &) {}, "TOTALTIME", 2, "---", "02:01.000"},
    {"only the live file flags each crossing", [](RaceDataXmlTest &, CRaceData &) {}, "FLAG", 1,
     "Green", "<none>"},
};

TEST_F(RaceDataXmlTest, VersionsDifferOnlyWhereTheRulesSay)
{
    for (const VersionCase &c : kVersionCases) {
        SCOPED_TRACE(c.what);
        race.Reset();
        race.m_assignments.clear();
        FillSession();
        g_Precision = 3;
        g_PrecisionXML = 3;
        g_WriteXmlTimes = 1;
        g_WriteFtpXmlTimes = 1;
        g_ShowManualTimes = 0;
        c.change(*this, race);
        const std::string live = Live();
        const std::string feed = Feed();
        EXPECT_EQ(ElementText(live, c.element, c.nth), c.live);
        EXPECT_EQ(ElementText(feed, c.element, c.nth), c.feed);
    }
}

struct LapsCase
{
    std::uint32_t raceLaps;
    std::uint32_t leaderLaps; // 0 with no racer at all: -1
    bool countFirst;
    bool preStart;
    const char *lap;
    const char *lapsToGo;
};

// A racer's crossings scored live on the decoder's clock (noon): the lap shown after a caution
// or a red flag is timed from one of his own crossings, never from the clock's zero. After the
// caution it is the lap from his crossing under caution; after the red flag, whose crossings
// time nothing, the time since his last counted crossing. The feed shows the last counted lap.
TEST_F(RaceDataXmlTest, LastLapAfterACautionOrARedFlagIsTimedFromTheRacersCrossing)
{
    CRaceEngine engine{race};
    std::uint32_t seq = 0;
    const auto cross = [&](double at) {
        CrossingRecord crossing;
        crossing.m_seq = ++seq;
        crossing.m_txId = 11;
        crossing.m_time = Ticks(kNoonJune1 + at);
        crossing.m_power = 100;
        crossing.m_hits = 100;
        engine.TakeCrossing(crossing);
        race.BuildDisplayList(0);
    };
    const auto lastLaps = [&] { return ElementText(Live(), "LASTLAP") + " " + ElementText(Feed(), "LASTLAP"); };
    race.SetFlagState(FlagState::Green);
    for (double at : {10.0, 45.0, 80.0})
        cross(at);
    race.SetFlagState(FlagState::Caution);
    cross(116.5);
    race.SetFlagState(FlagState::Green);
    cross(151.75);
    EXPECT_EQ(lastLaps(), "35.250 35.000");
    race.SetFlagState(FlagState::RedFlag);
    cross(190);
    race.SetFlagState(FlagState::Green);
    cross(400);
    EXPECT_EQ(lastLaps(), "04:08.250 35.000");
    cross(436);
    EXPECT_EQ(lastLaps(), "36.000 36.000");
}

TEST_F(RaceDataXmlTest, LeadersLapAndLapsToGo)
{
    const LapsCase cases[] = {
        {10, 4, false, false, "3", "7"},   {10, 12, false, false, "11", "0"},
        {10, 0, false, false, "0", "10"},  {10, 4, true, false, "4", "6"},
        {10, 12, true, false, "12", "0"},  {10, 4, false, true, "0", "10"},
        {0, 4, false, false, "3", ""},     {10, ~0u, false, false, "0", "10"},
    };
    for (const LapsCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.raceLaps << " laps, leader " << c.leaderLaps);
        race.m_racers.RemoveAll();
        if (c.leaderLaps != ~0u)
            race.m_racers.AddTail(Racer(7, "7", "A", "B", "", c.leaderLaps, 1, 0, 0, 0, 0, 0));
        race.m_raceLaps = c.raceLaps;
        race.m_bCountFirstCross = c.countFirst;
        race.m_bPreStart = c.preStart;
        const std::string live = Live();
        EXPECT_EQ(ElementText(live, "LAP"), c.lap);
        EXPECT_EQ(ElementText(live, "LAPSTOGO"), c.lapsToGo);
    }
}

TEST_F(RaceDataXmlTest, FlagFollowsTheSessionState)
{
    struct FlagCase
    {
        FlagState state;
        bool white;
        const char *flag;
    };
    const FlagCase cases[] = {
        {FlagState::Stopped, false, "Stop"},      {FlagState::Green, false, "Green"},
        {FlagState::Green, true, "White"},        {FlagState::Caution, false, "Yellow"},
        {FlagState::CautionScore, false, "Yellow"}, {FlagState::RedFlag, false, "Red"},
        {FlagState::PreStart, false, "Pre-Start"}, {FlagState::Finish, true, "Checkered"},
    };
    for (const FlagCase &c : cases) {
        race.SetFlagState(c.state);
        race.m_bWhiteShown = c.white;
        EXPECT_EQ(ElementText(Live(), "FLAG"), c.flag) << c.flag;
    }
}

TEST_F(RaceDataXmlTest, SessionTextsAndMiscRules)
{
    FillSession();
    race.m_strClass = "Pro <Am>";
    race.m_bSortByMisc = 1;
    race.m_racers[0].m_misc = "A|B";
    race.m_displayList[0].m_misc = "A|B";
    race.m_raceDate = RaceDateTime();
    EXPECT_EQ(ElementText(Live(), "INFO"), "Pro &lt;Am&gt;") << "sorted by misc only when not timed";
    EXPECT_EQ(ElementText(Live(), "MISC"), "A");
    EXPECT_EQ(ElementText(Live(), "STARTTIME"), "N\\A");
    race.m_bTiming = 0;
    EXPECT_EQ(ElementText(Live(), "INFO"), "Pro &lt;Am&gt; - Sorted by Misc");

    // The last entry of the log gives the last lap time, whatever racer it belongs to.
    race.m_crossings.pop_back();
    race.m_crossings.pop_back();
    EXPECT_EQ(ElementText(Live(), "LASTTIME"), "39.000");
    race.m_crossings.clear();
    EXPECT_EQ(ElementText(Live(), "LASTTIME"), "");
}

TEST_F(RaceDataXmlTest, NoRacerShownGivesTheSessionAlone)
{
    FillSession();
    race.m_displayList.RemoveAll();
    const std::string live = Live();
    EXPECT_EQ(live.find("<CAR>"), std::string::npos);
    EXPECT_EQ(live.find("<TIMING>"), std::string::npos);
    EXPECT_TRUE(live.ends_with("\t</SESSION>\r\n</RACEDATA>\r\n"));
}

TEST_F(RaceDataXmlTest, CrossTimeIsTheTimeOfDayInForceAtTheCrossing)
{
    race.m_displayList.AddTail(Racer(7, "7", "A", "B", "", 2, 2, 0, 0, 0, 0, 0));
    // 2024-01-15 12:00:00.05 UTC: winter time, one hour ahead.
    const double january = kNoonJune1 - 138 * 86400.0;
    Log(7, january - kNoonJune1 + 0.05, 0, 1, "c");
    EXPECT_EQ(ElementText(Live(), "CROSSTIME"), "13:00:00.050");
    // The bus decoder's 16000 ticks a second give the same time.
    g_TicksPerSecond = 16000;
    race.m_crossings.front().m_time = std::llround((kNoonJune1 + 0.25) * 16000);
    EXPECT_EQ(ElementText(Live(), "CROSSTIME"), "14:00:00.250");
    // The computer's clock correction, in days, is taken off.
    race.m_timeCorrection = 60.0 / 86400.0;
    EXPECT_EQ(ElementText(Live(), "CROSSTIME"), "13:59:00.250");
}

TEST_F(RaceDataXmlTest, TextsAreEscapedAndStayOnTheirLine)
{
    race.m_displayList.AddTail(
        Racer(7, "7<\x80", "Jo \"J\"", "O'Neil\r\nX", "\x93quoted\x94 & \x01", 1, 1, 0, 0, 0, 0, 0));
    const std::string live = Live();
    EXPECT_EQ(ElementText(live, "NAME"), "Jo \"J\" O'Neil  X");
    EXPECT_EQ(ElementText(live, "CARNO"), "7&lt;&#8364;");
    EXPECT_EQ(ElementText(live, "MISC"), "&#8220;quoted&#8221; &amp;  ");
    EXPECT_EQ(XmlLintErrors(WrittenFile(live, "escaped.xml")), "");
}

TEST_F(RaceDataXmlTest, LiveFileIsWrittenOnlyWhenSwitchedOnWithAFolder)
{
    FillSession();
    const std::string folder = m_dir.File("web");
    MakeFolder(folder);
    race.m_bExportXML = 0;
    g_SaveWebPath = folder;
    EXPECT_FALSE(WriteLiveRaceData(race));
    race.m_bExportXML = 1;
    g_SaveWebPath.clear();
    EXPECT_FALSE(WriteLiveRaceData(race));
    EXPECT_FALSE(FileExists(folder + "/racedata.xml"));

    g_SaveWebPath = folder;
    EXPECT_TRUE(WriteLiveRaceData(race));
    EXPECT_EQ(ReadFileBytes(folder + "/racedata.xml"), Golden("racedata_live.xml"));
    EXPECT_EQ(XmlLintErrors(folder + "/racedata.xml"), "");

    // A file of that name in another letter case is the one rewritten.
    std::rename((folder + "/racedata.xml").c_str(), (folder + "/RaceData.XML").c_str());
    EXPECT_TRUE(WriteLiveRaceData(race));
    EXPECT_FALSE(FileExists(folder + "/racedata.xml"));
    EXPECT_EQ(ReadFileBytes(folder + "/RaceData.XML"), Golden("racedata_live.xml"));

    // A folder that is gone: the old file stays where it was, the operator is told once, and
    // again only after a rewrite that worked; the next second tries again.
    FailureNotice notice;
    g_SaveWebPath = m_dir.File("gone");
    for (int second = 0; second < 3; ++second)
        EXPECT_FALSE(WriteLiveRaceData(race, &notice));
    ASSERT_EQ(m_boxes.Texts().size(), 1u);
    EXPECT_EQ(m_boxes.Texts()[0], "Live Race Data - The file could not be located.\n\"" +
                                      m_dir.File("gone") + "/racedata.xml\" could not be written: "
                                      "the web pages show the race data written last until it "
                                      "can be.");
    g_SaveWebPath = folder;
    EXPECT_TRUE(WriteLiveRaceData(race, &notice));
    g_SaveWebPath = m_dir.File("gone");
    EXPECT_FALSE(WriteLiveRaceData(race, &notice));
    EXPECT_EQ(m_boxes.Texts().size(), 2u);
}

// A reader polling the live file while it is rewritten again and again sees either the old
// document or the new one, whole: never an empty or partial file.
TEST_F(RaceDataXmlTest, AReaderNeverSeesAPartialLiveFile)
{
    FillSession();
    for (int i = 0; i < 200; ++i)
        Log(101 + i % 3, 150.0 + i, 149.0 + i, 4 + i / 3, "c");
    race.m_bExportXML = 1;
    g_SaveWebPath = m_dir.Path();
    ASSERT_TRUE(WriteLiveRaceData(race));
    const std::string path = m_dir.File("racedata.xml");
    const std::string whole = ReadFileBytes(path);

    std::atomic<bool> done{false};
    std::atomic<int> partial{0};
    std::thread reader([&] {
        while (!done) {
            const std::string seen = ReadFileBytes(path);
            if (seen != whole)
                ++partial;
        }
    });
    for (int i = 0; i < 100; ++i)
        WriteLiveRaceData(race);
    done = true;
    reader.join();
    EXPECT_EQ(partial, 0);
}

TEST_F(RaceDataXmlTest, TimeRemainingTextIsTheValueTheTimingPageLastSet)
{
    SetTimeRemainingText("00:01:59");
    EXPECT_EQ(ElementText(Feed(), "TIMEREMAINING"), "00:01:59");
    std::thread page([] { SetTimeRemainingText("00:01:58"); });
    page.join();
    EXPECT_EQ(ElementText(Feed(), "TIMEREMAINING"), "00:01:58");
}

} // namespace
