// The race-data documents built while a race goes on: the decoder's reader thread scores
// crossings, the FTP feed's worker builds its text, and the user-interface thread rewrites the
// live file, sets the time remaining and exports the results. Built a second time under
// ThreadSanitizer, which must report nothing.

#include "engine/raceengine.h"
#include "reports/racedataxml.h"
#include "reports/resultsxml.h"
#include "tests/reports/exportfixture.h"

#include <atomic>
#include <thread>

namespace {

using ReportsConcurrency = ExportFixture;

TEST_F(ReportsConcurrency, DocumentsAreBuiltWhileTheReaderScores)
{
    constexpr int kRacers = 20;
    constexpr int kLaps = 40;
    CRaceEngine engine(race);
    for (int r = 0; r < kRacers; ++r)
        Assign(100 + r, std::to_string(r + 1), "First", "Last & Co");
    race.SetFlagState(FlagState::Green);
    race.m_bExportXML = 1;
    g_SaveWebPath = m_dir.Path();

    std::atomic<bool> done{false};
    std::thread reader([&] {
        std::uint32_t seq = 0;
        for (int lap = 0; lap < kLaps; ++lap) {
            for (int r = 0; r < kRacers; ++r) {
                CrossingRecord crossing;
                crossing.m_seq = ++seq;
                crossing.m_txId = 100 + r;
                crossing.m_time = Ticks(kNoonJune1 + 60.0 * lap + r);
                crossing.m_power = 100;
                crossing.m_hits = 100;
                engine.TakeCrossing(crossing);
            }
        }
        done = true;
    });
    std::thread feed([&] {
        for (int i = 0; i < 200 && !done; ++i) {
            std::string text;
            BuildRaceDataXml(text, race);
            EXPECT_TRUE(text.ends_with("</RACEDATA>\r\n"));
        }
    });
    for (int second = 0; second < 200 && !done; ++second) {
        SetTimeRemainingText("00:0" + std::to_string(second % 10) + ":00");
        race.BuildDisplayList(0);
        WriteLiveRaceData(race);
        ExportXmlFile(true, m_dir.File("results.xml"), false, {}, race);
    }
    reader.join();
    feed.join();

    race.BuildOfficialList(false);
    race.BuildDisplayList(0);
    ASSERT_TRUE(WriteLiveRaceData(race));
    ASSERT_TRUE(ExportXmlFile(true, m_dir.File("results.xml"), false, {}, race));
    EXPECT_EQ(XmlLintErrors(m_dir.File("racedata.xml")), "");
    EXPECT_EQ(XmlLintErrors(m_dir.File("results.xml")), "");
    EXPECT_NE(ReadFileBytes(m_dir.File("racedata.xml")).find("<LAPS>39</LAPS>"), std::string::npos);
}

} // namespace
