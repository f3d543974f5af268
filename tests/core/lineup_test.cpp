// The restart line-up worked out from a crossing log scored as the decoder link scores it: a
// caution on lap 5, a caution before the first green lap, the standings instead of the log,
// and what "Update Scoreboard" puts on the board.

#include "core/lineup.h"

#include "engine/settingsstore.h"
#include "links/signwriter.h"
#include "tests/engine/racefixture.h"
#include "tests/peers/signlinepeer.h"
#include "tests/support/tempdir.h"

#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t kAnn = 11;
constexpr std::int32_t kBo = 22;
constexpr std::int32_t kCy = 33;

class LineupTest : public RaceFixture
{
protected:
    void SetUp() override
    {
        RaceFixture::SetUp();
        Assign(kAnn, 0, "1", "Ann", "Lee");
        Assign(kBo, 0, "2", "Bo", "Ray");
        Assign(kCy, 0, "", "Cy", "Fox");
        race.m_minLapSeconds = 0;
    }

    // One lap of the three, in the order given, a second apart, from the time given.
    void Lap(double from, const std::vector<std::int32_t> &order)
    {
        double at = from;
        for (std::int32_t tx : order) {
            Cross(tx, at);
            at += 1.0;
        }
    }

    std::vector<std::int32_t> Order(const std::vector<RacerRecord> &racers) const
    {
        std::vector<std::int32_t> order;
        for (const RacerRecord &racer : racers)
            order.push_back(racer.m_txId);
        return order;
    }

    std::vector<std::string> Row(const CLineup &lineup, int place)
    {
        std::lock_guard lock(race.Mutex());
        std::vector<std::string> texts;
        for (int col = 0; col < CLineup::kColumnCount; ++col)
            texts.push_back(CLineup::CellText(race, lineup.Modified()[place - 1], place, col));
        return texts;
    }
};

using Ids = std::vector<std::int32_t>;

} // namespace

TEST_F(LineupTest, ACautionOnLapFivePlacesTheCarsAsTheyCrossedAfterTheLeadersGreenLap)
{
    race.SetFlagState(FlagState::Green);
    Lap(0, {kAnn, kBo, kCy});
    for (int lap = 1; lap <= 3; ++lap)
        Lap(60.0 * lap, {kAnn, kBo, kCy});
    // Lap 4: Cy passes Bo.
    Lap(240, {kAnn, kCy, kBo});
    // Lap 5: Ann's crossing is made under green, then the caution comes out and Bo gets by Cy
    // again under it; that pass does not count.
    Cross(kAnn, 300.0);
    race.SetFlagState(FlagState::Caution);
    Cross(kBo, 301.0);
    Cross(kCy, 302.0);

    CLineup lineup(race);
    EXPECT_EQ(lineup.BuildLineup(), 3u);
    EXPECT_EQ(Order(lineup.Original()), (Ids{kAnn, kCy, kBo}));
    EXPECT_EQ(Order(lineup.Modified()), Order(lineup.Original()));
    ASSERT_EQ(lineup.PlacingCrossings().size(), 3u);
    // Ann is placed by her lap-5 crossing, the others by their lap-4 ones.
    EXPECT_EQ(lineup.PlacingCrossings()[0].m_time, Ticks(300.0));
    EXPECT_EQ(lineup.PlacingCrossings()[1].m_time, Ticks(241.0));
    EXPECT_EQ(lineup.PlacingCrossings()[2].m_time, Ticks(242.0));
    EXPECT_TRUE(lineup.IsInLineup(kCy));
    EXPECT_FALSE(lineup.IsInLineup(99));

    EXPECT_EQ(Row(lineup, 1)[0], "1");
    EXPECT_EQ(Row(lineup, 1)[1], "1");
    // Without a car number the transponder; the lag behind the leader on his lap count is a
    // time, a lap down it is a lap count (both negative).
    EXPECT_EQ(Row(lineup, 2)[1], "ID=33");
    EXPECT_EQ(CLineup::Heading(1), "No.      ");
    EXPECT_EQ(CLineup::Heading(4), "");

    // The director's moves change only the edited order; a move beyond the ends does nothing.
    EXPECT_EQ(lineup.Move(ListMove::Top, 1), 0);
    EXPECT_EQ(lineup.Move(ListMove::Bottom, 3), 0);
    EXPECT_EQ(lineup.Move(ListMove::Bottom, 1), 3);
    EXPECT_EQ(Order(lineup.Modified()), (Ids{kCy, kBo, kAnn}));
    EXPECT_EQ(Order(lineup.Original()), (Ids{kAnn, kCy, kBo}));
    // Computing it again discards the moves.
    lineup.BuildLineup();
    EXPECT_EQ(Order(lineup.Modified()), (Ids{kAnn, kCy, kBo}));
}

TEST_F(LineupTest, ACautionBeforeAnyGreenLapPlacesEveryoneByTheirCrossingsSincePreStart)
{
    race.SetFlagState(FlagState::PreStart);
    Lap(0, {kCy, kBo, kAnn});
    race.SetFlagState(FlagState::Caution);
    Lap(60, {kBo, kAnn, kCy});

    CLineup lineup(race);
    lineup.BuildLineup();
    EXPECT_EQ(Order(lineup.Original()), (Ids{kBo, kAnn, kCy}));
}

TEST_F(LineupTest, TheStandingsMakeTheLineUpWhenTheOptionSaysSo)
{
    race.SetFlagState(FlagState::Green);
    Lap(0, {kAnn, kBo, kCy});
    Lap(60, {kBo, kCy});
    race.m_bUseRaceResultsForLineup = 1;

    CLineup lineup(race);
    lineup.BuildLineup();
    std::vector<std::int32_t> standings;
    {
        std::lock_guard lock(race.Mutex());
        for (const RacerRecord &racer : race.m_racers)
            standings.push_back(racer.m_txId);
    }
    EXPECT_EQ(Order(lineup.Original()), standings);
    EXPECT_EQ(standings.size(), 3u);
}

TEST_F(LineupTest, AnEmptyLogGivesAnEmptyLineUp)
{
    CLineup lineup(race);
    EXPECT_EQ(lineup.BuildLineup(), 0u);
    EXPECT_TRUE(lineup.Original().empty());
}

namespace {

// The line-up on a type-0 scoreboard at the far end of a pseudo-terminal.
class LineupScoreboardTest : public LineupTest
{
protected:
    static constexpr int kPort = 6;

    void SetUp() override
    {
        LineupTest::SetUp();
        SetSettingsStore(&m_store);
        WriteSettingString(kSettingsRoot, "SerialPorts", "COM" + std::to_string(kPort), m_sign.PortPath());
        m_writer.SetSignType(0);
        m_writer.m_positions = 5;
        g_SignRows.clear();
    }
    void TearDown() override
    {
        m_writer.ClosePort();
        g_SignRows.clear();
        SetSettingsStore(nullptr);
        LineupTest::TearDown();
    }

    // The "$SR" rows the board received, up to a mark sent after them.
    std::vector<std::string> PositionRows()
    {
        static const std::string mark = "~mark~\r\n";
        EXPECT_EQ(m_writer.Send(mark.data(), static_cast<int>(mark.size())), 1);
        std::vector<std::string> rows;
        for (const std::string &record : m_sign.RecordsUntil(mark))
            if (record.rfind("$SR,", 0) == 0)
                rows.push_back(record);
        return rows;
    }

    TempDir m_dir;
    CSettingsStore m_store{m_dir.File("settings.QSX")};
    SignLinePeer m_sign;
    CSignWriter m_writer{race};
};

} // namespace

TEST_F(LineupScoreboardTest, TheBoardShowsTheLapsToGoWithTheCountdownOn)
{
    // A 20-lap race whose leader is on lap 12.
    race.m_raceLaps = 20;
    race.m_bCountFirstCross = 1;
    race.SetFlagState(FlagState::Green);
    for (int lap = 0; lap < 12; ++lap)
        Lap(60.0 * lap, {kAnn});
    CLineup lineup(race);
    lineup.BuildLineup();
    ASSERT_EQ(Order(lineup.Modified()), (Ids{kAnn}));

    // Closed port: nothing is sent.
    EXPECT_FALSE(lineup.UpdateScoreboard(m_writer, nullptr, true));

    ASSERT_EQ(m_writer.OpenPort(kPort), 1);
    EXPECT_TRUE(lineup.UpdateScoreboard(m_writer, nullptr, true));
    std::vector<std::string> rows = PositionRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].substr(0, 15), "$SR,1,\"1\",0008,");

    m_writer.ClearBoard();
    PositionRows();
    EXPECT_TRUE(lineup.UpdateScoreboard(m_writer, nullptr, false));
    rows = PositionRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].substr(0, 15), "$SR,1,\"1\",0012,");

    // Qualifying sends nothing.
    race.m_bQualify = 1;
    EXPECT_FALSE(lineup.UpdateScoreboard(m_writer, nullptr, true));
}
