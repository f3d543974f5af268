/*
 * Covers the writer's single commands and its port handling, apart from the drawing of whole
 * boards. Most tests open the port as each sign type in turn, call one command and compare the
 * records that arrive, where an empty list means the type has no such command. The writer also
 * keeps a lap figure, a flag state and the shared row table, and the tests set or read these
 * directly. The last three tests cover a port that was closed, lost or never opened.
 */
#include "tests/links/signfixture.h"

#include "tests/support/messageboxrecorder.h"

#include <functional>

namespace {

using SignWriterTest = SignFixture;

// One command and its outcome on each sign. The index into byType is the sign type, so each list
// needs nine entries.
struct RecordCase
{
    const char *name;
    std::function<void(CSignWriter &)> send;
    // The records for sign types 0 to 8.
    std::vector<Records> byType;
};

const char *const kFlagLine = "$F,0,\"00:00:00\",\"00:00:00\",\"00:00:00\",\"%s\"\r\n";

// The flag record of type 0 with a lap figure of 0. It matches only while the writer's own figure
// is 0 as well.
std::string FlagLine(const char *flag)
{
    char line[128];
    std::snprintf(line, sizeof line, kFlagLine, flag);
    return line;
}

} // namespace

TEST_F(SignWriterTest, SignTypeNamesFillTheSetupList)
{
    const std::vector<std::string> names = {
        "Daktronics", "Generic",  "RaceAmerica", "Corvanel", "Corvanel Pylon",
        "Corvanel Time Attack", "Corvanel Time Attack All", "Corvanel Custom 1",
    };
    // Type 8 has no name, and an index outside the list gives an empty text instead of an error.
    for (int index = 0; index < 8; ++index)
        EXPECT_EQ(CSignWriter::SignTypeName(index), names[index]);
    EXPECT_EQ(CSignWriter::SignTypeName(8), "");
    EXPECT_EQ(CSignWriter::SignTypeName(-1), "");
}

TEST_F(SignWriterTest, FlagsDisplayModesAndCountersForEachSignType)
{
    const Records none;
    // Types 3 and 4 blank the old flag with an empty #S record before they send the new one. Type
    // 2 knows only red, and type 4 has no mode for both. In the counters, type 2 puts $SR before
    // laps and $SP before time, and the prefix goes out even when no figure follows. The counter
    // cases set the display mode inside the lambda because Open puts it back to 0 before each run.
    const std::vector<RecordCase> cases = {
        {"green", [](CSignWriter &w) { w.SendGreenFlag(); },
         {{FlagLine("GREEN")}, none, none, {"#S,\r", "#S,GREEN\r"}, {"#S,\r", "#S,GREEN\r"},
          none, none, none, none}},
        {"yellow", [](CSignWriter &w) { w.SendYellowFlag(); },
         {{FlagLine("YELLOW")}, none, none, {"#S,\r", "#S,YELLOW\r"},
          {"#S,\r", "#S,YELLOW\r"}, none, none, none, none}},
        {"red", [](CSignWriter &w) { w.SendRedFlag(); },
         {{FlagLine("RED")}, none, {"#S,\r", "#S,RED\r"}, {"#S,\r", "#S,RED\r"},
          {"#S,\r", "#S,RED\r"}, none, none, none, none}},
        // The type-0 sign has no white or chequered flag and goes back to green.
        {"white", [](CSignWriter &w) { w.SendWhiteFlag(); },
         {{FlagLine("GREEN")}, none, none, {"#S,\r", "#S,WHITE\r"}, {"#S,\r", "#S,WHITE\r"},
          none, none, none, none}},
        {"finish", [](CSignWriter &w) { w.SendFinishFlag(); },
         {{FlagLine("GREEN")}, none, none, {"#S,\r", "#S,FINISH\r"},
          {"#S,\r", "#S,FINISH\r"}, none, none, none, none}},
        {"flag reset", [](CSignWriter &w) { w.SendFlagReset(); },
         {none, none, none, {"#S,\r"}, {"#S,\r"}, none, none, none, none}},
        {"laps mode", [](CSignWriter &w) { w.SendDisplayModeLaps(); },
         {none, none, none, {"#D,LAPS\r"}, {"#D,LAPS\r"}, none, none, none, none}},
        {"time mode", [](CSignWriter &w) { w.SendDisplayModeTime(); },
         {none, none, none, {"#D,TIME\r"}, {"#D,TIME\r"}, none, none, none, none}},
        {"both mode", [](CSignWriter &w) { w.SendDisplayModeBoth(); },
         {none, none, none, {"#D,BOTH\r"}, none, none, none, none, none}},
        {"brightness", [](CSignWriter &w) { w.SendBrightness(7); },
         {none, none, none, {"#B,7\r"}, {"#B,7\r"}, none, none, none, none}},
        {"counters, laps", [](CSignWriter &w) { w.m_displayMode = 0; w.SendCounters(); },
         {none, none, {"$SR\r", "#L,012\r"}, {"#L,012\r"}, {"#L,012\r"}, none, none, none, none}},
        {"counters, time", [](CSignWriter &w) { w.m_displayMode = 1; w.SendCounters(); },
         {none, none, {"$SP\r"}, none, none, none, none, none, none}},
        {"counters, both", [](CSignWriter &w) { w.m_displayMode = 3; w.SendCounters(); },
         {none, none, {"$SR\r", "#L,012\r", "$SP\r"}, {"#L,012\r"}, {"#L,012\r"}, none, none,
          none, none}},
        {"counters, mode 2", [](CSignWriter &w) { w.m_displayMode = 2; w.SendCounters(); },
         {none, none, none, none, none, none, none, none, none}},
        {"lap figure in time mode", [](CSignWriter &w) { w.m_displayMode = 1; w.SendLapFigure(); },
         {none, none, {"$SR\r"}, none, none, none, none, none, none}},
    };
    for (const RecordCase &c : cases) {
        for (int type = 0; type <= 8; ++type) {
            SCOPED_TRACE(std::string(c.name) + ", type " + std::to_string(type));
            Open(type);
            // Type 0 needs 0 to match FlagLine. For the others, 12 shows up as 012 and proves that
            // the stored figure is sent.
            m_writer.m_lapFigure = type == 0 ? 0 : 12;
            c.send(m_writer);
            const Records &expected = c.byType[type];
            EXPECT_EQ(Flush(), expected);
        }
    }
}

// The figure fills three places, with zeros by default or with spaces. SendLapFigure sends it on
// every call, even if the number is the same as before.
TEST_F(SignWriterTest, LeadingZerosShapeTheLapFigure)
{
    Open(3);
    m_writer.m_lapFigure = 7;
    m_writer.SendLapFigure();
    m_writer.SetLeadingZeros(0);
    m_writer.SendLapFigure();
    EXPECT_EQ(Flush(), (Records{"#L,007\r", "#L,  7\r"}));
}

TEST_F(SignWriterTest, FlagAndLapsCarriesTheLastFlagAndTheLapFigure)
{
    Open(0);
    m_writer.SendYellowFlag();
    m_writer.m_lapFigure = 23;
    // A row with more laps than the stored figure raises it, here from 23 to 24, and the $F record
    // that follows the row repeats the last flag.
    m_writer.SendPositionRow(1, "5", 24, "00:00:00.000", 9, 0.0); // the figure moves to 24
    EXPECT_EQ(Flush(), (Records{FlagLine("YELLOW"),
                                "$SR,1,\"5\",0024,\"00:00:00.000\",00000\r\n",
                                "$F,24,\"00:00:00\",\"00:00:00\",\"00:00:00\",\"YELLOW\"\r\n"}));
}

TEST_F(SignWriterTest, ClockTexts)
{
    struct Case
    {
        double seconds;
        const char *text;
    };
    // Below 6000 s the text is minutes and seconds, so 5999 s is 99:59; from there on it is hours
    // and minutes, and 6000 s is 01:40. Fractions are dropped, but a value a hair below the next
    // second counts as that second: 3599.9 gives 59:59 and 3599.9996 gives 60:00. Negative times
    // show as zero.
    const Case cases[] = {
        {0.0, "00:00"},    {59.4, "00:59"},    {3599.9, "59:59"},  {3599.9996, "60:00"},
        {3600.0, "60:00"}, {5999.0, "99:59"}, {6000.0, "01:40"}, {-3.0, "00:00"},
    };
    Open(3, 5, 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seconds);
        m_writer.SendClock(c.seconds);
        EXPECT_EQ(Flush(), Records{std::string("#C,") + c.text + "\r"});
    }
}

TEST_F(SignWriterTest, ClockOnlyOnPylonSignsShowingTime)
{
    for (int mode : {0, 1, 3}) {
        for (int type = 0; type <= 8; ++type) {
            Open(type, 5, mode);
            m_writer.SendClock(100.0);
            // The clock needs a type 3 or 4 sign and a mode that includes the time, 1 or 3. The
            // 100 s read as one minute and 40 seconds.
            const bool shown = (type == 3 || type == 4) && mode != 0;
            SCOPED_TRACE("type " + std::to_string(type) + ", mode " + std::to_string(mode));
            EXPECT_EQ(Flush(), shown ? Records{"#C,01:40\r"} : Records{});
        }
    }
}

TEST_F(SignWriterTest, ClearBlanksTheBoardAndForgetsIt)
{
    g_SendDakSP = 1;
    Open(0, 3);
    m_writer.SendPositionRow(1, "5", 4, "00:00:00.000", 9, 0.0);
    Flush();
    // A value other than zero, so that the reset by ClearBoard can be seen.
    m_writer.m_lastQualifyValue = 61.5;
    m_writer.ClearBoard();
    Records expected;
    // Type 0 has no clear command and gets a blank row for each position instead. With the second
    // board switched on, each $SR row is followed at once by its $SP twin.
    for (int position = 1; position <= 3; ++position) {
        expected.push_back("$SR," + std::to_string(position) + ",\"   \",0,\"00:00:00.000\",00000\r\n");
        expected.push_back("$SP," + std::to_string(position) + ",\"   \",0,\"00:00:00.000\",00000\r\n");
    }
    EXPECT_EQ(Flush(), expected);
    EXPECT_TRUE(g_SignRows.empty());
    EXPECT_EQ(m_writer.m_lapFigure, 0u);
    EXPECT_EQ(m_writer.m_lastQualifyValue, 0.0);

    for (int type = 1; type <= 8; ++type) {
        Open(type, 3);
        m_writer.ClearBoard();
        // Types 5, 6 and 8 have nothing to send for a clear.
        const bool clears = type <= 4 || type == 7;
        EXPECT_EQ(Flush(), clears ? Records{"#R\r"} : Records{}) << type;
    }
}

// A closed port stops the records but not the bookkeeping of a clear or a flag. Rows are the
// exception: none may enter the table, because a row stored there would count as already shown.
TEST_F(SignWriterTest, ClosedPortSendsNothingButStillResets)
{
    RaceStandings();
    Open(0);
    m_writer.ClosePort();
    m_writer.m_lapFigure = 5;
    g_SignRows.resize(2);
    m_writer.ClearBoard();
    EXPECT_EQ(m_writer.m_lapFigure, 0u);
    EXPECT_TRUE(g_SignRows.empty());
    m_writer.RefreshBoard();
    m_writer.SendRedFlag();
    m_writer.SendPositionRow(1, "5", 4, "00:00:00.000", 9, 0.0);
    EXPECT_TRUE(g_SignRows.empty());
    EXPECT_EQ(m_writer.m_flagState, 3);
    EXPECT_EQ(m_writer.Send("#R\r", 3), 0);
    // Flush would need an open port for its mark, so the test listens for a quiet time instead.
    EXPECT_EQ(Silence(), Records{});
    // Closing the port on purpose is not a loss and is not reported.
    EXPECT_EQ(m_window.Count(WM_SIGN_PORT_LOST), 0);
}

// The loss comes to light on the line's own thread and not in the call that sends, so the test
// waits for the message before it looks at the state.
TEST_F(SignWriterTest, LostPortIsReportedOnceAndSilencesTheWriter)
{
    RaceStandings();
    Open(1);
    m_sign.HangUp();
    m_writer.RefreshBoard();
    // The line's writer finds the port gone when the first record's turn comes.
    ASSERT_TRUE(m_window.WaitFor(WM_SIGN_PORT_LOST, 1, std::chrono::seconds(30)));
    EXPECT_FALSE(m_writer.IsOpen());
    m_writer.RefreshBoard();
    m_writer.SendGreenFlag();
    m_writer.ClearBoard();
    EXPECT_EQ(m_writer.Send("#R\r", 3), 0);
    // Waiting until nothing is outstanding gives a second report the chance to appear before the
    // messages are counted.
    EXPECT_TRUE(m_writer.WaitUntilSent(std::chrono::seconds(30)));

    const auto entries = m_window.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, WM_SIGN_PORT_LOST);
    EXPECT_EQ(entries[0].wParam, 0u);
    EXPECT_EQ(entries[0].lParam, 0);
    // The message has to be posted, so that the reporting thread does not wait for the window.
    EXPECT_FALSE(entries[0].sent);
}

TEST_F(SignWriterTest, PortThatCannotOpenStaysClosed)
{
    MessageBoxRecorder boxes;
    // Port 6 is mapped to a path that does not exist in the test's own directory, so opening it
    // fails on any machine. The failure must come back as 0, without a message box.
    WriteSettingString(kSettingsRoot, "SerialPorts", "COM6", m_dir.File("no-such-sign"));
    EXPECT_EQ(m_writer.OpenPort(6), 0);
    EXPECT_FALSE(m_writer.IsOpen());
    EXPECT_TRUE(boxes.Texts().empty());
}
