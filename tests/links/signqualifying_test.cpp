/*
 * Checks what the sign receives while qualifying is on. Each test loads the qualifying order,
 * opens the port as some sign type, calls RefreshBoard and compares the records that Flush reads
 * at the far end. The time shown is normally the last lap in the crossing log, otherwise the pole
 * time, which is the leader's best lap. The drawn rows and the last time sent survive a reopening
 * of the port, so a test that needs a full redraw clears them first.
 */
#include "tests/links/signfixture.h"

namespace {

using SignQualifyingTest = SignFixture;

struct BoardCase
{
    const char *name;
    int type;
    Records expected;
};

} // namespace

TEST_F(SignQualifyingTest, EachSignTypeDrawsTheQualifyingOrder)
{
    // The last lap of 83.456 s reads 00:01:23.456, or 8346 in hundredths on type 7. Type 5 gives
    // each racer his own best lap instead and also lists racer 103, who has only his out lap. Type
    // 0 cuts car 123 to two characters.
    const std::vector<BoardCase> cases = {
        // Every row carries the laps of the racer who crossed last, less his out lap.
        {"type 0", 0,
         {"$SR,1,\"12\",0007,\"00:01:23.456\",00000\r\n",
          "$SR,2,\"XX\",0007,\"00:01:23.456\",00000\r\n"}},
        {"type 1", 1, {"#T,23:456\r", "#P,1,123\r", "#P,2,XX\r"}},
        {"type 2", 2, {"$SP\r", "#T,00:01:23.456\r", "#P,1,123\r", "#P,2,XX\r"}},
        {"type 3", 3, {"#T,00:01:23.456\r", "#P,1,123\r", "#P,2,XX\r"}},
        {"type 4", 4, {"#T,00:01:23.456\r", "#P,1,123\r", "#P,2,XX\r"}},
        {"type 5", 5, {"#P,1,123,00:01:21.000\r", "#P,2,--,00:01:22.500\r", "#P,3,7,00:00:00.000\r"}},
        {"type 6", 6, {"#P,1,123,00:01:23.456\r"}},
        {"type 7", 7, {"#L,8346\r", "#P,1,123\r", "#P,2,XX\r"}},
    };
    QualifyingStandings();
    for (const BoardCase &c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.type);
        // Rows drawn for the previous type would count as already shown. The Flush that follows
        // keeps the clear's own records out of the comparison.
        m_writer.ClearBoard();
        Flush();
        m_writer.RefreshBoard();
        EXPECT_EQ(Flush(), c.expected);
    }
}

TEST_F(SignQualifyingTest, OnlyWhatChangedIsSentAgain)
{
    QualifyingStandings();
    for (int type : {1, 3, 4, 7}) {
        SCOPED_TRACE(type);
        Open(type);
        m_writer.ClearBoard();
        m_writer.RefreshBoard();
        Flush();
        m_writer.RefreshBoard();
        EXPECT_EQ(Flush(), Records{});
    }
    // Type 2 repeats its time prefix; type 0 redraws its rows on every refresh.
    Open(2);
    // Without a clear, rows and time are still known from the type 7 pass, which leaves the prefix
    // alone.
    m_writer.RefreshBoard();
    EXPECT_EQ(Flush(), Records{"$SP\r"});
    Open(0);
    m_writer.RefreshBoard();
    EXPECT_EQ(Flush().size(), 2u);
}

TEST_F(SignQualifyingTest, PoleTimeShowsOutsideTimingAndAfterTheFinish)
{
    QualifyingStandings();
    Open(3);
    m_race.m_bTiming = 0;
    m_writer.RefreshBoard();
    EXPECT_EQ(Flush().at(0), "#T,00:01:21.000\r");

    m_race.m_bTiming = 1;
    m_race.m_bFinish = 1;
    // The finish calls for the same 81.0 s pole time that is already on the board, so nothing goes
    // out.
    m_writer.RefreshBoard();
    EXPECT_EQ(Flush(), Records{});

    Open(0);
    m_writer.RefreshBoard();
    EXPECT_EQ(Flush().at(0), "$SR,1,\"12\",0007,\"00:01:21.000\",00000\r\n");
}

TEST_F(SignQualifyingTest, RacerStartingHisRunShowsThePoleOrTheCountUp)
{
    QualifyingStandings();
    AddCrossing(103, 1010.0, 40.0); // the third racer starts his run
    Racer(2).m_laps = 1;

    Open(3);
    m_writer.RefreshBoard();
    EXPECT_EQ(Flush().at(0), "#T,00:01:21.000\r");

    // With the count-up the value runs from his crossing, cut to hundredths.
    std::int64_t now = 1000;
    // One tick is a millisecond, and now is captured by reference, so raising it moves the
    // stopwatch without any waiting.
    CStopwatch::SetCounterSource({[&now] { return now; }, [] { return std::int64_t{1000}; }});
    CSignWriter writer(m_race);
    writer.SetSignType(3);
    writer.m_positions = 5;
    m_writer.ClosePort();
    ASSERT_EQ(writer.OpenPort(kPort), 1);
    writer.ClearBoard();
    g_CountUpTimer = 1;
    writer.RefreshBoard(); // starts the count-up at 0, which the cleared board already shows
    EXPECT_EQ(Flush(writer), (Records{"#R\r", "#P,1,123\r", "#P,2,XX\r"}));
    now += 12345;
    writer.RefreshBoard();
    EXPECT_EQ(Flush(writer), Records{"#T,00:00:12.340\r"});

    // His next crossing ends the count-up: the board shows that lap.
    AddCrossing(103, 1090.5, 80.5);
    Racer(2).m_laps = 2;
    writer.RefreshBoard();
    EXPECT_EQ(Flush(writer), Records{"#T,00:01:20.500\r"});
    EXPECT_FALSE(writer.m_countUpWatch.IsRunning());
}

TEST_F(SignQualifyingTest, EmptyLogSendsNoQualifyingBoard)
{
    QualifyingStandings();
    m_race.m_crossings.clear();
    // Type 5 is not in the list: its times are best laps and not crossings from the log.
    for (int type : {0, 1, 2, 3, 4, 6, 7}) {
        Open(type);
        m_writer.RefreshBoard();
    }
    EXPECT_EQ(Flush(), Records{});
}

TEST_F(SignQualifyingTest, LastCrossingOfAnUnknownTransponder)
{
    QualifyingStandings();
    AddCrossing(999, 1100.0, 60.0);
    Open(6);
    m_writer.RefreshBoard();
    EXPECT_EQ(Flush(), Records{"#P,1,--,00:00:00.000\r"});

    // The type-0 board takes an unknown racer as one without laps and shows the pole.
    Open(0);
    m_writer.RefreshBoard();
    EXPECT_EQ(Flush(), (Records{"$SR,1,\"12\",0000,\"00:01:21.000\",00000\r\n",
                                "$SR,2,\"XX\",0000,\"00:01:21.000\",00000\r\n"}));
}

TEST_F(SignQualifyingTest, Type0WithSecondBoardCarriesBothOrders)
{
    g_SendDakSP = 1;
    QualifyingStandings();
    Open(0);
    m_writer.RefreshBoard();
    // The $SP rows repeat the last crossing's laps and time, while each $SR row has its racer's
    // own: 7 - 1 = 6 laps and 85.1 s in row 2.
    EXPECT_EQ(Flush(), (Records{"$SP,1,\"12\",0007,\"00:01:23.456\",00000\r\n",
                                "$SP,2,\"XX\",0007,\"00:01:23.456\",00000\r\n",
                                "$SR,1,\"12\",0007,\"00:01:23.456\",00000\r\n",
                                "$F,7,\"00:00:00\",\"00:00:00\",\"00:00:00\",\"\"\r\n",
                                "$SR,2,\"XX\",0006,\"00:01:25.100\",00000\r\n"}));

    // Outside qualifying the race rows go out first, so the $SP rows start at index 3.
    m_race.m_bQualify = 0;
    m_writer.ClearSignRows();
    m_writer.RefreshBoard();
    const Records sent = Flush();
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[0], "$SR,1,\"12\",0007,\"00:01:23.456\",00000\r\n");
    EXPECT_EQ(sent[3], "$SP,1,\"12\",0007,\"00:01:23.456\",00000\r\n");
}
