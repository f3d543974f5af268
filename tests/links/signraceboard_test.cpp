/*
 * Checks the standings board of a running race, from the records of each sign type down to a line
 * that stops reading. The order of the racers in the race data is the order on the board, and lap
 * counts go out less one for the out lap. A refresh compares the standings with the shared row
 * table and the lap figure, then sends what differs. Tests that reuse the writer call
 * ClearSignRows, which sends nothing itself but makes the next refresh draw everything again.
 */
#include "tests/links/signfixture.h"

#include "platform/cformat.h"

#include <algorithm>
#include <map>
#include <sstream>
#include <thread>

#include "tests/support/patience.h"

namespace {

using SignRaceBoardTest = SignFixture;

// One sign setup and the exact records, in order, that a first refresh must give. Display mode 0
// shows laps, 1 the time and 3 both.
struct BoardCase
{
    const char *name;
    int type;
    int displayMode;
    int leadingZeros;
    std::uint32_t positions;
    Records expected;
};

} // namespace

TEST_F(SignRaceBoardTest, EachSignTypeDrawsTheStandings)
{
    // The leader's 8 laps give the figure 7. Racer 103 has no laps and appears on type 5 alone,
    // which also ignores its limit of one position. With two positions, type 2 sends the last one
    // as a $G record; it carries the lap figure 7, not the 6 laps of the racer in that row.
    const std::vector<BoardCase> cases = {
        {"type 0", 0, 0, 1, 5,
         {"$SR,1,\"12\",0007,\"00:01:23.456\",00000\r\n",
          "$F,7,\"00:00:00\",\"00:00:00\",\"00:00:00\",\"\"\r\n",
          "$SR,2,\"XX\",0006,\"00:01:25.100\",00000\r\n"}},
        {"type 1", 1, 0, 1, 5, {"#L,007\r", "#P,1,123\r", "#P,2,XX\r"}},
        {"type 1 ignores leading zeros", 1, 0, 0, 5, {"#L,007\r", "#P,1,123\r", "#P,2,XX\r"}},
        {"type 2", 2, 0, 0, 5, {"$SR\r", "#L,007\r", "#P,1,123\r", "#P,2,XX\r"}},
        {"type 2 last position", 2, 0, 1, 2,
         {"$SR\r", "#L,007\r", "#P,1,123\r", "$G,2,\"XX\",7,\"00:00:00.000\"\r"}},
        {"type 3 laps", 3, 0, 1, 5, {"#L,007\r", "#P,1,123\r", "#P,2,XX\r"}},
        {"type 3 laps without zeros", 3, 0, 0, 5, {"#L,  7\r", "#P,1,123\r", "#P,2,XX\r"}},
        {"type 3 time", 3, 1, 1, 5, {"#T,00:01:23.456\r", "#P,1,123\r", "#P,2,XX\r"}},
        {"type 4 both", 4, 3, 1, 5,
         {"#L,007\r", "#T,00:01:23.456\r", "#P,1,123\r", "#P,2,XX\r"}},
        {"type 5", 5, 0, 1, 1,
         {"#P,1,123,00:01:23.456\r", "#P,2,XX,00:01:25.100\r", "#P,3,7,00:00:00.000\r"}},
        {"type 6", 6, 0, 1, 1, {"#P,1,123,00:01:23.456\r"}},
        {"type 7 laps", 7, 0, 1, 5, {"#L, 7  \r", "#P,1,123\r", "#P,2,XX\r"}},
        {"type 7 time", 7, 1, 1, 5, {"#L,8346\r", "#P,1,123\r", "#P,2,XX\r"}},
        {"type 7 both shows only the laps", 7, 3, 1, 5, {"#L, 7  \r", "#P,1,123\r", "#P,2,XX\r"}},
        {"type 8", 8, 0, 1, 5, {}},
    };
    RaceStandings();
    for (const BoardCase &c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.type, c.positions, c.displayMode);
        m_writer.SetLeadingZeros(c.leadingZeros);
        m_writer.ClearSignRows();
        m_writer.RefreshBoard();
        EXPECT_EQ(Flush(), c.expected);
        // Nothing may be left on the line after the last terminator, or the sign would be waiting
        // in the middle of a record.
        EXPECT_EQ(m_sign.Partial(), "");
    }
}

TEST_F(SignRaceBoardTest, UnchangedStandingsAreNotSentAgain)
{
    RaceStandings();
    for (int type : {0, 1, 2, 3, 4, 7}) {
        SCOPED_TRACE(type);
        Open(type, 5, 3);
        m_writer.ClearSignRows();
        m_writer.RefreshBoard();
        // The first refresh has to send something, otherwise the silence of the second would prove
        // nothing.
        EXPECT_FALSE(Flush().empty());
        m_writer.RefreshBoard();
        EXPECT_EQ(Flush(), Records{});
    }
}

TEST_F(SignRaceBoardTest, Type0RedrawsARowWhoseLapsMoved)
{
    RaceStandings();
    Open(0);
    m_writer.RefreshBoard();
    Flush();

    Racer(1).m_laps = 8; // the second racer joins the lead lap: the lap figure stays
    m_writer.RefreshBoard();
    EXPECT_EQ(Flush(), Records{"$SR,2,\"XX\",0007,\"00:01:25.100\",00000\r\n"});

    // The leader now has 9 - 1 = 8 laps, which changes his row and the figure. Row 2 was brought
    // up to date by the refresh before and stays unsent.
    Racer(0).m_laps = 9;
    m_writer.RefreshBoard();
    EXPECT_EQ(Flush(), (Records{"$SR,1,\"12\",0008,\"00:01:23.456\",00000\r\n",
                                "$F,8,\"00:00:00\",\"00:00:00\",\"00:00:00\",\"\"\r\n"}));
}

// These signs show no laps in their rows, so a row is compared by its racer and not by his lap
// count.
TEST_F(SignRaceBoardTest, OtherTypesRedrawOnlyARowAnotherRacerTookOver)
{
    RaceStandings();
    Open(1);
    m_writer.RefreshBoard();
    Flush();

    // New laps alone move the lap figure and leave the rows.
    Racer(0).m_laps = 9;
    Racer(1).m_laps = 9;
    m_writer.RefreshBoard();
    EXPECT_EQ(Flush(), Records{"#L,008\r"});

    // The racers change places.
    std::swap(Racer(0), Racer(1));
    m_writer.RefreshBoard();
    EXPECT_EQ(Flush(), (Records{"#P,1,XX\r", "#P,2,123\r"}));
}

// The figure is the race distance less the laps done: 10 - 7 = 3 for the leader. Racer 104 would
// give 10 - 12, below zero, and must not disturb it. Racer 103 is listed here although he has no
// laps yet.
TEST_F(SignRaceBoardTest, LapCountdownPutsEveryRacerOnTheBoardAndOnlyCountsDown)
{
    g_LapCountdown = 1;
    m_race.m_raceLaps = 10;
    RaceStandings();
    AddRacer(104, "44", 13); // 12 laps shown, past the distance
    Open(1);
    m_writer.RefreshBoard();
    EXPECT_EQ(Flush(), (Records{"#L,003\r", "#P,1,123\r", "#P,2,XX\r", "#P,3,7\r", "#P,4,44\r"}));

    // The leader's next lap brings the figure down; a racer falling behind does not raise it.
    Racer(0).m_laps = 9;
    m_writer.RefreshBoard();
    EXPECT_EQ(Flush(), Records{"#L,002\r"});
    // Racer 103, without a lap, now stands first. The figure stays at 2, so only rows 1 and 3 go
    // out.
    std::swap(Racer(0), Racer(2));
    m_writer.RefreshBoard();
    EXPECT_EQ(Flush(), (Records{"#P,1,7\r", "#P,3,123\r"}));
}

// With the time counting down, types 3 and 7 send no lap time even in a mode that asks for it.
// Type 0 has the time inside each row and keeps it.
TEST_F(SignRaceBoardTest, TimeCountdownLeavesTheLapTimesOff)
{
    g_TimeCountdown = 1;
    RaceStandings();
    Open(3, 5, 3);
    m_writer.RefreshBoard();
    EXPECT_EQ(Flush(), (Records{"#L,007\r", "#P,1,123\r", "#P,2,XX\r"}));

    Open(0);
    m_writer.ClearSignRows();
    m_writer.RefreshBoard();
    EXPECT_EQ(Flush().at(0), "$SR,1,\"12\",0007,\"00:01:23.456\",00000\r\n");

    Open(7, 5, 1);
    m_writer.ClearSignRows();
    m_writer.RefreshBoard();
    EXPECT_EQ(Flush(), (Records{"#P,1,123\r", "#P,2,XX\r"}));
}

TEST_F(SignRaceBoardTest, CustomLapTimeHasNoPoint)
{
    struct Case
    {
        double lap;
        const char *record;
    };
    // The time goes out as rounded hundredths: 83.456 s becomes 8346 and 5.1 s becomes 510, with
    // no padding to four digits. Only the zero time below is written as 0000.
    for (const Case &c : {Case{83.456, "#L,8346\r"}, Case{5.1, "#L,510\r"}}) {
        m_race.m_racers.RemoveAll();
        m_race.m_crossings.clear();
        AddRacer(101, "9", 3);
        AddCrossing(101, 500.0, c.lap);
        Open(7, 5, 1);
        m_writer.ClearSignRows();
        m_writer.RefreshBoard();
        EXPECT_EQ(Flush(), (Records{c.record, "#P,1,9\r"}));
    }
    // Without a crossing in the log the time is zero.
    m_race.m_crossings.clear();
    m_writer.ClearSignRows();
    m_writer.RefreshBoard();
    EXPECT_EQ(Flush(), (Records{"#L,0000\r", "#P,1,9\r"}));
}

// With no positions the row boards draw nothing. Type 0 clears by blanking its positions one by
// one, so even its clear is empty. Types 5 and 6 still send their three rows and one row.
TEST_F(SignRaceBoardTest, PositionLimitHoldsForRowBoardsOnly)
{
    RaceStandings();
    for (int type : {0, 1, 2, 3, 4, 7}) {
        SCOPED_TRACE(type);
        Open(type, 0);
        m_writer.ClearBoard();
        m_writer.RefreshBoard();
        const Records sent = Flush();
        // Only the clear of the types that have one.
        EXPECT_EQ(sent, type == 0 ? Records{} : Records{"#R\r"});
    }
    Open(5, 0);
    m_writer.RefreshBoard();
    EXPECT_EQ(Flush().size(), 3u);
    Open(6, 0);
    m_writer.RefreshBoard();
    EXPECT_EQ(Flush().size(), 1u);
}

// Rows can also be sent directly. The laps are then sent as given, with no out lap taken off, and
// positions run from 1 to the board's size, here 3.
TEST_F(SignRaceBoardTest, LineUpRowsGoThroughTheSameRules)
{
    Open(0, 3);
    m_writer.SendPositionRow(2, "123", 7, "00:00:00.000", 55, 0.0);
    m_writer.SendPositionRow(4, "9", 1, "00:00:00.000", 56, 0.0); // beyond the board
    m_writer.SendPositionRow(0, "9", 1, "00:00:00.000", 57, 0.0);
    EXPECT_EQ(Flush(), (Records{"$SR,2,\"12\",0007,\"00:00:00.000\",00000\r\n",
                                "$F,7,\"00:00:00\",\"00:00:00\",\"00:00:00\",\"\"\r\n"}));
    EXPECT_EQ(Flush(), Records{});
    // Growing the table to position 2 left an empty first row.
    ASSERT_EQ(g_SignRows.size(), 2u);
    EXPECT_EQ(g_SignRows[0].m_txId, 0);
    EXPECT_EQ(g_SignRows[0].m_laps, 0u);
}

// A carriage return or line feed in a car number would end the record early, and a quote would
// close its field, so such characters are dropped. A number with nothing left is treated like an
// empty one and shows XX.
TEST_F(SignRaceBoardTest, CarTextCannotBreakTheRecordStream)
{
    AddRacer(101, "1\r2\n", 3);
    AddRacer(102, "\"9\x01", 3);
    // The literal is split because a hex escape takes in all hex digits that follow, and 8 is one.
    AddRacer(103, "\xE9" "8", 3); // Latin-1 text goes out byte for byte
    AddRacer(104, "\r\n", 3);
    Open(0);
    m_writer.RefreshBoard();
    EXPECT_EQ(Flush(), (Records{"$SR,1,\"12\",0002,\"00:00:00.000\",00000\r\n",
                                "$F,2,\"00:00:00\",\"00:00:00\",\"00:00:00\",\"\"\r\n",
                                "$SR,2,\"9\",0002,\"00:00:00.000\",00000\r\n",
                                "$SR,3,\"\xE9" "8\",0002,\"00:00:00.000\",00000\r\n",
                                "$SR,4,\"XX\",0002,\"00:00:00.000\",00000\r\n"}));

    Open(2, 2);
    m_writer.ClearSignRows();
    m_writer.RefreshBoard();
    EXPECT_EQ(Flush(), (Records{"$SR\r", "#L,002\r", "#P,1,12\r",
                                "$G,2,\"9\",2,\"00:00:00.000\"\r"}));
}

// A board that holds its line while a race goes on gets, once it reads again, the newest row of
// each position and the newest lap figure, each record whole: one refresh, not every refresh
// it missed.
TEST_F(SignRaceBoardTest, HeldBoardIsOneRefreshBehindAtMostAndGetsWholeRecords)
{
    constexpr std::uint32_t kPositions = 10;
    constexpr std::uint32_t kRefreshes = 300;
    for (std::uint32_t i = 0; i < kPositions; ++i)
        AddRacer(static_cast<std::int32_t>(100 + i), std::to_string(i + 1), 1);
    // The far end must stop reading before the port opens, so that the first refresh already gets
    // stuck.
    m_sign.Hold();
    Open(0, kPositions);
    m_writer.RefreshBoard();
    const auto giveUpAt = std::chrono::steady_clock::now() + kPatience;
    // The line falls behind on another thread, so the test polls for it. Starting the refreshes
    // earlier could let some of them through.
    while (!m_writer.LineBehind() && std::chrono::steady_clock::now() < giveUpAt)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(m_writer.LineBehind());
    for (std::uint32_t refresh = 1; refresh <= kRefreshes; ++refresh) {
        // Each refresh changes every row, and no two positions share a lap count. In the last one
        // the leader has 300 + 10 = 310 laps and the tenth racer 301.
        for (std::uint32_t i = 0; i < kPositions; ++i)
            Racer(i).m_laps = refresh + kPositions - i;
        m_writer.RefreshBoard();
    }
    m_sign.Release();
    const Records got = Flush();
    // Ten rows and one lap figure are the limit; 300 refreshes sent in full would come to 3000
    // rows.
    EXPECT_LE(got.size(), kPositions + 1);
    std::map<std::string, std::string> shown; // position -> laps
    for (const std::string &record : got) {
        ASSERT_TRUE(record.starts_with("$") && record.ends_with("\r\n")) << record;
        // A second dollar sign would mean that one record was cut off and another begun inside it.
        ASSERT_EQ(record.find('$', 1), std::string::npos) << record;
        if (!record.starts_with("$SR,"))
            continue;
        std::vector<std::string> fields;
        std::stringstream split(record);
        for (std::string field; std::getline(split, field, ',');)
            fields.push_back(field);
        ASSERT_GE(fields.size(), 4u) << record;
        // In a $SR record field 1 is the position and field 3 the padded lap count. A later record
        // for the same position replaces the earlier one.
        shown[fields[1]] = fields[3];
    }
    ASSERT_EQ(shown.size(), kPositions);
    // Less the out lap, position 1 must show 309 and position 10 must show 300.
    for (std::uint32_t i = 0; i < kPositions; ++i)
        EXPECT_EQ(std::stoul(shown[std::to_string(i + 1)]), kRefreshes + kPositions - i - 1);
    const std::string figure = FormatC("$F,%u,\"00:00:00\",\"00:00:00\",\"00:00:00\",\"\"\r\n",
                                       kRefreshes + kPositions - 1);
    EXPECT_EQ(std::count_if(got.begin(), got.end(),
                            [](const std::string &record) { return record.starts_with("$F,"); }),
              1);
    EXPECT_NE(std::find(got.begin(), got.end(), figure), got.end());
}
