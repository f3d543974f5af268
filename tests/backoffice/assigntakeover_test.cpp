// A list taken over while a session is timed gives the standings, the race-data document and
// the results file that the same crossings give when the list was in place from the start:
// the program restarted, a session started before any list was chosen, a racer's backup
// transponder crossing, then the list chosen on the Assign page.

#include "tests/backoffice/assignfixture.h"

#include "engine/resultsfiletext.h"
#include "reports/racedataxml.h"
#include "tests/engine/fakeresultspage.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

// Car 58 crosses on his primary transponder 1001 and his backup 2001 (once on both at the
// same passing), car 7 on 1002.
const std::vector<std::pair<std::int32_t, double>> kBeforeTheList = {
    {1001, 10}, {1002, 11}, {2001, 70}, {1002, 72}, {2001, 130}, {1002, 133}, {1001, 190}, {2001, 190.3}};
const std::vector<std::pair<std::int32_t, double>> kAfterTheList = {{2001, 250}, {1002, 252}, {1001, 310}};

struct Session
{
    std::string standings, raceData, resultsText;
};

class AssignTakeOver : public AssignFixture
{
protected:
    void SetUp() override
    {
        AssignFixture::SetUp();
        WriteAssign("HEAT.CSV", "1001,58,Doe,Jon,Pro,2001,\r\n1002,7,Lee,Ann,Am,,\r\n");
    }

    static void Play(CRaceEngine &scorer, const std::vector<std::pair<std::int32_t, double>> &crossings,
                     std::uint32_t &seq)
    {
        for (const auto &[tx, at] : crossings) {
            CrossingRecord crossing;
            crossing.m_seq = ++seq;
            crossing.m_txId = tx;
            crossing.m_time = Ticks(at);
            crossing.m_power = 100;
            crossing.m_hits = 100;
            crossing.m_loop = 1;
            scorer.TakeCrossing(crossing);
        }
    }

    static Session Capture(CRaceData &data)
    {
        Session session;
        data.BuildDisplayList(0);
        std::lock_guard lock(data.Mutex());
        for (const RacerRecord &r : data.m_racers)
            session.standings += std::to_string(r.m_txId) + " car " + r.m_carNo + " " + r.m_fullName + " laps " +
                                 std::to_string(r.m_laps) + " best " + std::to_string(r.m_bestLap) + " total " +
                                 std::to_string(r.m_totalTime) + "\n";
        AppendRaceDataXml(session.raceData, RaceDataVersion::LiveFile, data);
        session.resultsText = BuildResultsText(data, 1);
        return session;
    }
};

TEST_F(AssignTakeOver, ListChosenDuringTheSessionGivesTheStandingsOfTheListFromTheStart)
{
    // The same crossings with the list in place when the session started.
    CRaceData reference;
    CRaceEngine referenceEngine{reference};
    reference.m_backupIntervalSec = 1;
    std::uint32_t referenceSeq = 0;
    Choose("HEAT");
    {
        std::lock_guard lock(race.Mutex());
        reference.m_savedAssignments = race.m_savedAssignments;
        reference.m_strSavedClass = race.m_strSavedClass;
        reference.RestoreAssignments();
        race.m_savedAssignments.clear();
        race.m_strSavedClass.clear();
        race.RestoreAssignments();
    }
    reference.SetFlagState(FlagState::Green);
    Play(referenceEngine, kBeforeTheList, referenceSeq);
    Play(referenceEngine, kAfterTheList, referenceSeq);

    // Timed with no list; the list chosen on the Assign page midway.
    std::uint32_t seq = 0;
    race.SetFlagState(FlagState::Green);
    Play(engine, kBeforeTheList, seq);
    ASSERT_EQ(race.m_racers.GetCount(), 3u);
    Choose("HEAT");
    Play(engine, kAfterTheList, seq);

    const Session expected = Capture(reference);
    const Session session = Capture(race);
    EXPECT_EQ(session.standings, expected.standings);
    EXPECT_EQ(session.standings, "1001 car 58 Jon Doe laps 6 best 3932160 total 19660800\n"
                                 "1002 car 7 Ann Lee laps 4 best 3997696 total 15859712\n");
    EXPECT_EQ(session.raceData, expected.raceData);
    EXPECT_EQ(session.resultsText, expected.resultsText);
    // The same passing read from both transponders is in the log once.
    EXPECT_EQ(race.m_crossings.size(), reference.m_crossings.size());

    // The results file read back holds each racer once, with both transponders' laps.
    FakeResultsPage page{&race};
    CResultsFiles files{page, race};
    ASSERT_TRUE(files.WriteResultsFile(root.File("heat.csv")));
    race.SetFlagState(FlagState::Stopped);
    files.m_strResultsPath = root.File("heat.csv");
    ASSERT_TRUE(files.ReadResultsFile(false));
    const Session readBack = Capture(race);
    EXPECT_EQ(readBack.standings, expected.standings);
    EXPECT_EQ(readBack.resultsText, expected.resultsText);
}

// A racer seen only under his backup transponder before the list named it becomes the racer of
// his primary one where he stood, with the lap adjustment and note the operator gave him.
TEST_F(AssignTakeOver, RacerSeenOnlyUnderHisBackupKeepsHisPlaceAdjustmentAndNote)
{
    std::uint32_t seq = 0;
    race.SetFlagState(FlagState::Green);
    Play(engine, {{2001, 10}, {1002, 11}, {2001, 70}, {1002, 72}}, seq);
    {
        std::lock_guard lock(race.Mutex());
        RacerRecord &backup = race.m_racers.At(race.m_racers.FindPosition(2001));
        backup.m_adjust = 1;
        backup.m_notes = "pit stop";
    }
    Choose("HEAT");
    std::lock_guard lock(race.Mutex());
    ASSERT_EQ(race.m_racers.GetCount(), 2u);
    const RacerRecord &jon = race.m_racers[0];
    EXPECT_EQ(jon.m_txId, 1001);
    EXPECT_EQ(jon.m_carNo, "58");
    EXPECT_EQ(jon.m_laps, 3u);
    EXPECT_EQ(jon.m_adjust, 1);
    EXPECT_EQ(jon.m_notes, "pit stop");
    for (const CrossingRecord &crossing : race.m_crossings)
        EXPECT_NE(crossing.m_txId, 2001);
}

} // namespace
