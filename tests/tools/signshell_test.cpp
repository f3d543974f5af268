// tavrick-sh as the operator runs it, with a scoreboard and a lap receiver on pseudo-terminals:
// the sign and lapr commands reach the devices as their records.

#include "engine/settingsstore.h"
#include "tests/peers/signlinepeer.h"
#include "tests/support/ptypair.h"
#include "tests/support/shellprocess.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Records = std::vector<std::string>;

// Each test starts its own shell in a fresh directory. Commands go to its standard input, its
// replies are read back in order, and the bytes the devices receive are read at the far ends of
// two pseudo-terminals. A reply left unread would be taken for the answer to a later command.
class SignShellTest : public ::testing::Test
{
protected:
    SignShellTest()
    {
        // The port settings must be in place before any open command: "sign open 5" and "lapr open
        // 6" find the pseudo-terminals through them.
        m_shell.Send("set SerialPorts COM5 " + m_sign.PortPath());
        m_shell.Send("set SerialPorts COM6 " + m_receiver.SlavePath());
    }

    // A board of type 3 showing one position, on COM5.
    void OpenOnePositionBoard()
    {
        m_shell.Send("sign type 3");
        EXPECT_EQ(m_shell.ReadLine(), "SIGN type=3 name=Corvanel");
        m_shell.Send("sign positions 1");
        m_shell.Send("sign open 5");
        EXPECT_EQ(m_shell.ReadLine(), "SIGN open=1");
    }

    TempDir m_dir;
    SignLinePeer m_sign;
    PtyPair m_receiver;
    // Declared last because it takes m_dir, and so that it is destroyed before the devices and the
    // directory it uses.
    ShellProcess m_shell{TAVRICK_SH, m_dir};
};

} // namespace

TEST_F(SignShellTest, StandingsAndFlagsReachTheScoreboard)
{
    m_shell.Send("assign 11 7 Lee Ann - -");
    // Transponder 12 is given no car number, and the second board below shows it as "XX".
    m_shell.Send("assign 12 - Roe Bo - -");
    m_shell.Send("flag green");
    for (const char *crossing : {"x 1 11 10", "x 2 12 11", "x 3 11 70.25", "x 4 12 72"})
        m_shell.Send(crossing);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(m_shell.ReadLine().rfind("PUBLISH ", 0), 0u);

    OpenOnePositionBoard();

    m_shell.Send("sign clear");
    m_shell.Send("sign flag green");
    m_shell.Send("sign refresh");
    m_shell.Send("sign refresh");
    m_shell.Send("sign flag reset");
    // The one position carries the leader's number only, so transponder 12 gets no row. The lap
    // count is 1 after two crossings, since the first starts the timing.
    EXPECT_EQ(m_sign.Records(6), (Records{"#R\r", "#S,\r", "#S,GREEN\r", "#L,  1\r", "#P,1,7\r", "#S,\r"}));

    // The type changes while the port stays open: the records that follow take the new form
    // without another "sign open".
    m_shell.Send("sign type 0");
    EXPECT_EQ(m_shell.ReadLine(), "SIGN type=0 name=Daktronics");
    m_shell.Send("sign positions 2");
    m_shell.Send("sign clear");
    m_shell.Send("sign refresh");
    m_shell.Send("sign flag yellow");
    // The times are the laps between the crossings: 70.25 - 10 gives 00:01:00.250 and 72 - 11
    // gives 00:01:01.000.
    EXPECT_EQ(m_sign.Records(6),
              (Records{"$SR,1,\"   \",0,\"00:00:00.000\",00000\r\n",
                       "$SR,2,\"   \",0,\"00:00:00.000\",00000\r\n",
                       "$SR,1,\"7\",0001,\"00:01:00.250\",00000\r\n",
                       "$F,1,\"00:00:00\",\"00:00:00\",\"00:00:00\",\"GREEN\"\r\n",
                       "$SR,2,\"XX\",0001,\"00:01:01.000\",00000\r\n",
                       "$F,1,\"00:00:00\",\"00:00:00\",\"00:00:00\",\"YELLOW\"\r\n"}));

    m_shell.Send("sign close");
    m_shell.Send("sign flag red");
    m_shell.Send("sign type 1");
    EXPECT_EQ(m_shell.ReadLine(), "SIGN type=1 name=Generic");
    EXPECT_EQ(m_sign.Records(0, 0, 150), Records{});
}

// After every crossing the session refreshes the board by itself, as the program does: no
// "sign refresh" is needed.
TEST_F(SignShellTest, BoardFollowsTheCrossingsByItself)
{
    m_shell.Send("assign 11 7 Lee Ann - -");
    OpenOnePositionBoard();
    m_shell.Send("flag green");
    // Read before any crossing is sent, so that the last check holds only what the crossings
    // caused.
    EXPECT_EQ(m_sign.Records(5), (Records{"#R\r", "#S,\r", "#S,GREEN\r", "#L,  0\r", "#D,LAPS\r"}));
    m_shell.Send("x 1 11 10");
    m_shell.Send("x 2 11 70.25");
    EXPECT_EQ(m_shell.ReadLine(), "PUBLISH tx=11 lap=1 counted=1");
    EXPECT_EQ(m_shell.ReadLine(), "PUBLISH tx=11 lap=2 counted=1");
    // PUBLISH numbers the second crossing lap=2 while the board shows 1.
    EXPECT_EQ(m_sign.Records(3), (Records{"#L,  0\r", "#P,1,7\r", "#L,  1\r"}));
}

TEST_F(SignShellTest, LostScoreboardIsReportedOnce)
{
    m_shell.Send("sign type 1");
    EXPECT_EQ(m_shell.ReadLine(), "SIGN type=1 name=Generic");
    m_shell.Send("sign open 5");
    EXPECT_EQ(m_shell.ReadLine(), "SIGN open=1");
    // The hang-up comes after open=1 has been read, so it hits an open port and not the opening.
    m_sign.HangUp();
    // The line's writer finds the port gone when the first record's turn comes, and the
    // session shows it once.
    m_shell.Send("sign clear");
    m_shell.Send("sign clear");
    EXPECT_EQ(m_shell.ReadLine(), "POST WM_SIGN_PORT_LOST 0 0");
    EXPECT_EQ(m_shell.ReadLine(), "BOX Serial Port Error! Connection to Scoreboard Lost!");
    m_shell.Send("sign clear");
    // The reply to this command must be the very next line; a second loss report for the clear
    // before it would take its place.
    m_shell.Send("sign type 2");
    EXPECT_EQ(m_shell.ReadLine(), "SIGN type=2 name=RaceAmerica");
    m_shell.CloseInput();
    EXPECT_EQ(m_shell.ReadLine(), "");
}

TEST_F(SignShellTest, LapReceiverGetsThePreambleThenEachLap)
{
    m_shell.Send("lapr open 6");
    EXPECT_EQ(m_shell.ReadLine(), "LAPR open=1");
    m_shell.Send("lapr lap 1234 83.456");
    // Seven digits of transponder, then seven of time: 83.456 s is 1 minute 23.456, written 1 23
    // 4560.
    EXPECT_EQ(m_shell.ReadLine(), "LAPR line=00012341234560 queued=1");
    // The literals are split because a hex escape takes every hex digit after it: "\x02" joined to
    // the digits would be read as one escape.
    const std::string expected = std::string("\xFF\xFF") + "\x02" "0001234" "1234560" "\x03";
    EXPECT_EQ(m_receiver.Read(expected.size(), 3000), expected);

    m_shell.Send("lapr close");
    m_shell.Send("lapr lap 1234 61");
    // A closed port still gets its line formatted, 61 s as 1 01 0000, but nothing is queued.
    EXPECT_EQ(m_shell.ReadLine(), "LAPR line=00012341010000 queued=0");
    m_shell.Send("set SerialPorts COM7 " + m_dir.File("no-such-receiver"));
    m_shell.Send("lapr open 7");
    EXPECT_EQ(m_shell.ReadLine(), "BOX Cannot Open COM to Pellorix");
    EXPECT_EQ(m_shell.ReadLine(), "LAPR open=0");
    EXPECT_EQ(m_receiver.ReadAvailable(100), "");
}

// The fixture is not used here because it starts its shell at once, and the stored count has to be
// on disk before the program starts.
TEST(SignShellSettings, StoredPositionCountIsKeptToWhatABoardShows)
{
    TempDir dir;
    {
        CSettingsStore store(dir.File("tavrick.QSX"));
        store.OpenKey(kSettingsRoot, "Miscl");
        store.SetDword(99, "NSignPos");
        ASSERT_EQ(store.Save(), 0);
    }
    SignLinePeer sign;
    ShellProcess shell{TAVRICK_SH, dir};
    shell.Send("set SerialPorts COM5 " + sign.PortPath());
    shell.Send("opt CountFirstCross 1");
    shell.Send("flag green");
    // Sixty racers are more than the 50 rows expected, so neither the field nor the stored 99 can
    // explain the limit: without it 60 rows would come.
    for (int tx = 1; tx <= 60; ++tx) {
        shell.Send("x " + std::to_string(tx) + " " + std::to_string(tx) + " " + std::to_string(10 + tx));
        EXPECT_EQ(shell.ReadLine().rfind("PUBLISH ", 0), 0u);
    }
    shell.Send("sign type 3");
    EXPECT_EQ(shell.ReadLine(), "SIGN type=3 name=Corvanel");
    shell.Send("sign open 5");
    EXPECT_EQ(shell.ReadLine(), "SIGN open=1");
    shell.Send("sign refresh");
    int rows = 0;
    for (const std::string &record : sign.Records(50, 3000, 300))
        rows += record.rfind("#P,", 0) == 0;
    EXPECT_EQ(rows, 50);
}
