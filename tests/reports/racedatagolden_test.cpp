// The race-data documents of a finished race through every flag, against files written by hand:
// the live file and the feed text, each with and without the crossing times; then, built again
// after an edit of the log and an option change (the texts of the crossings kept from the
// build before), the two documents with the times, and the live file written to disk.

#include "reports/racedataxml.h"

#include "tests/reports/exportfixture.h"

namespace {

class RaceDataGoldenTest : public ExportFixture
{
protected:
    // A crossing as ExportFixture::Log makes it, with two more letters: F force-counted, T under
    // the minimum lap time. A first crossing (previous 0) is timed from itself.
    void Entry(std::int32_t tx, double at, double previous, std::uint32_t lap, const std::string &flags)
    {
        Log(tx, at, previous, lap, flags);
        CrossingRecord &entry = race.m_crossings.back();
        if (previous == 0)
            entry.m_prevTime = entry.m_time;
        entry.m_bForceCount = flags.find('F') != std::string::npos;
        entry.m_bMinTimeOk = flags.find('T') == std::string::npos;
    }

    // The race "Final" of five laps, finished, on a track of half a mile. 201 and 204 crossed
    // in the pre-start; 201, 202 and 203 took the green and crossed under caution (201 and 202,
    // not counted) and scored caution (203, counted); after the caution 202's lap under the
    // minimum time was force-counted and 203's was not counted; the red flag's crossings (204's
    // only other one among them) are restart crossings. After the restart 203's lap was entered
    // by hand and counted, 202's manual crossing did not count, a lap was inserted (a counter
    // marker) before 201's next, then the finish flag; 201 took it, and 203's crossing after it
    // was deleted.
    void FillFinishedRace()
    {
        race.m_strClass = "Final";
        race.m_raceDate = {true, LocalTimeOf(2024, 6, 1, 13, 58)};
        race.m_trackLength = 0.5f;
        race.m_raceLaps = 5;
        race.m_bTiming = 1;
        race.m_bFinish = 1;
        SetTimeRemainingText("00:00:00");

        const RacerRecord racers[] = {
            Racer(201, "11", "Ann", "Lee", "", 7, 7, 270, 40, 1, 70, 270),
            Racer(202, "", "", "", "", 4, 5, 192, 38, 3, 72, 192),
            Racer(203, "22", "Bo", "Ray", "Am|B", 3, 3, 189, 41.5, 1, 41.5, 189),
            Racer(204, "33", "Cy", "Dee", "", 0, 0, 0, 0, 0, 0, 0),
        };
        for (const RacerRecord &racer : racers) {
            race.m_racers.AddTail(racer);
            race.m_displayList.AddTail(racer);
        }

        Entry(201, 2, 0, 1, "P");
        Entry(204, 3, 0, 1, "P");
        Entry(201, 10, 0, 1, "c");
        Entry(202, 11, 0, 1, "c");
        Entry(203, 12, 0, 1, "c");
        Entry(201, 50, 10, 2, "c");
        Entry(202, 52, 11, 2, "c");
        Entry(203, 53.5, 12, 2, "c");
        Entry(201, 90, 50, 2, "C");
        Entry(202, 93, 52, 2, "C");
        Entry(203, 95, 53.5, 3, "cS");
        Entry(201, 130, 90, 3, "c");
        Entry(202, 131, 93, 3, "cFT");
        Entry(203, 132, 95, 3, "T");
        Entry(201, 150, 130, 3, "R");
        Entry(202, 151, 131, 3, "R");
        Entry(204, 152, 0, 1, "R");
        Entry(201, 200, 130, 4, "c");
        Entry(203, 201, 95, 3, "cM");
        Entry(202, 202, 131, 3, "M");
        Entry(202, 203, 131, 4, "c");
        Log(kCounterMarkerTx, 205, 0, 0, "M");
        Entry(201, 240, 200, 6, "c");
        race.m_crossings.push_back(MakeMarker(kFinishMarkerTx));
        Entry(201, 280, 240, 7, "c");
        Entry(203, 290, 201, 3, "D");
    }

    std::string Document(RaceDataVersion version)
    {
        std::string text;
        AppendRaceDataXml(text, version, race);
        return text;
    }
};

TEST_F(RaceDataGoldenTest, AFinishedRaceThroughEveryFlagIsTheFilesWrittenByHand)
{
    FillFinishedRace();
    EXPECT_EQ(Document(RaceDataVersion::LiveFile), Golden("racedata_finished_live.xml"));
    EXPECT_EQ(Document(RaceDataVersion::FeedText), Golden("racedata_finished_feed.xml"));
    g_WriteXmlTimes = 0;
    g_WriteFtpXmlTimes = 0;
    EXPECT_EQ(Document(RaceDataVersion::LiveFile), Golden("racedata_finished_live_notimes.xml"));
    EXPECT_EQ(Document(RaceDataVersion::FeedText), Golden("racedata_finished_feed_notimes.xml"));
}

// Built once, then again after 202's manual crossing left the log (his later ones move up his
// list), a lap was inserted before 203's manual crossing (every crossing after it is a lap on),
// 202 crossed once more after the finish, and the first crossing came to count as a lap: the
// lap numbers and first laps follow the option, the kept texts the log.
TEST_F(RaceDataGoldenTest, ABuildAfterAnEditAndAnOptionChangeIsTheFilesWrittenByHand)
{
    FillFinishedRace();
    ASSERT_EQ(Document(RaceDataVersion::LiveFile), Golden("racedata_finished_live.xml"));
    ASSERT_EQ(Document(RaceDataVersion::FeedText), Golden("racedata_finished_feed.xml"));

    CrossingArray &log = race.m_crossings;
    log.erase(log.begin() + 19);
    const auto lapInserted = log.insert(log.begin() + 18, MakeMarker(kCounterMarkerTx, Ticks(kNoonJune1 + 200.5)));
    for (auto entry = lapInserted + 1; entry != log.end(); ++entry)
        if (!entry->IsMarker())
            ++entry->m_lap;
    Entry(202, 243, 203, 7, "c");
    const std::uint32_t laps[] = {8, 7, 4, 0};
    for (std::size_t i = 0; i < 4; ++i)
        race.m_racers[i].m_laps = race.m_displayList[i].m_laps = laps[i];
    for (RacerRecord *racer : {&race.m_racers[1], &race.m_displayList[1]})
        racer->m_totalTime = Ticks(232);
    race.m_bCountFirstCross = 1;
    EXPECT_EQ(Document(RaceDataVersion::LiveFile), Golden("racedata_edited_live.xml"));
    EXPECT_EQ(Document(RaceDataVersion::FeedText), Golden("racedata_edited_feed.xml"));

    // Written to disk piece by piece, the live file is the same document.
    const std::string path = m_dir.File("racedata.xml");
    ASSERT_EQ(WriteLiveRaceDataTo(path, race), 0);
    EXPECT_EQ(ReadFileBytes(path), Golden("racedata_edited_live.xml"));
    EXPECT_EQ(XmlLintErrors(path), "");
}

} // namespace
