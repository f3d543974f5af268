/*
 * Pins the text of the RMonitor records the builders produce and the smaller rules behind their
 * fields. Values go into a builder, and the finished line is compared whole or handed to the test
 * client's parser, so both ends are held to one format. Text cleaning, registration, lap counts,
 * times and flag text are also checked alone. Several of these follow process-wide options, which
 * the fixture sets back after each test.
 */
#include "links/rmonitorrecords.h"

#include "engine/options.h"
#include "engine/racedata.h"
#include "tests/peers/rmonitorclient.h"

#include <gtest/gtest.h>

#include <clocale>
#include <ctime>

namespace {

class RMonitorRecords : public ::testing::Test
{
protected:
    void TearDown() override
    {
        g_RMonRegField = 1;
        g_RMonNonStandard = 0;
        g_PrecisionRMon = 3;
        g_TicksPerSecond = 65536;
    }
};

} // namespace

TEST_F(RMonitorRecords, EveryRecordAsTheProtocolWritesIt)
{
    // tm_year counts from 1900 and tm_mon from zero, so 124 and 2 mean March 2024, written "03 Mar
    // 24".
    std::tm local{};
    local.tm_year = 124;
    local.tm_mon = 2;
    local.tm_mday = 3;
    local.tm_hour = 14;
    local.tm_min = 5;
    local.tm_sec = 9;
    // Some inputs do not come out as given: an empty last $COMP field becomes five blanks, a run
    // name of 50 letters is cut to 40, and false as the run record's last argument puts "Race "
    // before the name.
    const struct
    {
        std::string built;
        std::string wanted;
    } cases[] = {
        {RMonitorCompetitorRecord("1234", "7", 1234, "Ann", "Lee", "N/A", 1),
         R"($A,"1234","7",1234,"Ann","Lee","N/A",1)"},
        {RMonitorCompRecord("1234", "7", "Ann", "Lee", "N/A", "Team X"),
         R"($COMP,"1234","7",1,"Ann","Lee","N/A","Team X")"},
        {RMonitorCompRecord("1234", "7", "Ann", "Lee", "N/A", ""),
         R"($COMP,"1234","7",1,"Ann","Lee","N/A","     ")"},
        {RMonitorRunRecord(1, "Junior-02:05PM", false), R"($B,1,"Race Junior-02:05PM")"},
        {RMonitorRunRecord(1, "Junior-02:05PM", true), R"($B,1,"Junior-02:05PM")"},
        {RMonitorRunRecord(1, "", false), R"($B,1,"Race ")"},
        {RMonitorRunRecord(1, std::string(50, 'x'), true), "$B,1,\"" + std::string(40, 'x') + "\""},
        {RMonitorClassRecord(1, "Junior"), R"($C,1,"Junior")"},
        {RMonitorSettingRecord("TRACKLENGTH", "0.750"), R"($E,"TRACKLENGTH","0.750")"},
        {RMonitorHeartbeatRecord(9999, "00:00:00", "14:05:09", "00:01:02", "Green "),
         R"($F,9999,"00:00:00","14:05:09","00:01:02","Green ")"},
        {RMonitorRaceRecord(2, "1234", 4, "00:05:01.250"), R"($G,2,"1234",4,"00:05:01.250")"},
        {RMonitorQualRecord(1, "1234", 3, "00:01:01.125"), R"($H,1,"1234",3,"00:01:01.125")"},
        {RMonitorInitRecord(local), R"($I,"14:05:09","03 Mar 24")"},
        {RMonitorPassingRecord("1234", "00:01:01.125", "00:05:01.250"),
         R"($J,"1234","00:01:01.125","00:05:01.250")"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.built, c.wanted);
        EXPECT_TRUE(RMonitorClient::Parse(c.built).IsValid()) << c.built;
    }
}

TEST_F(RMonitorRecords, DatesAndDecimalsStayEnglishUnderAnotherLocale)
{
    if (!std::setlocale(LC_ALL, "de_DE.utf8"))
        GTEST_SKIP() << "no German locale on this machine";
    std::tm local{};
    local.tm_year = 124;
    local.tm_mon = 9; // October: "Okt" in German
    local.tm_mday = 1;
    // EXPECT rather than ASSERT, since a failed check must still reach the call that puts the
    // process back to the C locale.
    EXPECT_EQ(RMonitorInitRecord(local), R"($I,"00:00:00","01 Oct 24")");
    EXPECT_EQ(RMonitorTime(65.25), "00:01:05.250");
    std::setlocale(LC_ALL, "C");
}

TEST_F(RMonitorRecords, TextFieldsCannotBreakTheirRecordButOrdinaryTextIsUnchanged)
{
    EXPECT_EQ(RMonitorText("Jo O'Neil #7 (Pro-Am) 1/2"), "Jo O'Neil #7 (Pro-Am) 1/2");
    // A double quote becomes an apostrophe and each control character one blank, so \r\n gives
    // two.
    EXPECT_EQ(RMonitorText("Al \"Speedy\"\r\nSmith\t\x7F"), "Al 'Speedy'  Smith  ");
    // Beyond ASCII: the plain letter of a letter with a mark, else "?".
    const struct {
        // One byte in gives one character out: E9 gives e, DF a single s. A comma becomes a blank,
        // hence the two blanks in "Smith  Jr.".
        const char *text;
        const char *field;
    } cases[] = {
        {"Jos\xE9 M\xFCller", "Jose Muller"},
        {"\xC0\xC7\xD1\xD6\xD8\xDD\xDF\xE5\xF1\xF8\xFF", "ACNOOYsanoy"},
        {"Smith, Jr.", "Smith  Jr."},
        {"5\xB0 \xA9\x80\xD7\xF7\xA0x", "5? ???? x"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RMonitorText(c.text), c.field) << c.text;

    const std::string line = RMonitorCompRecord("12", "1\"2", "A\nB", "C\rD", "N/A", "x\"y");
    const RMonitorRecord record = RMonitorClient::Parse(line);
    EXPECT_TRUE(record.IsValid()) << line << ": " << record.error;
    // Field counts from zero after the tag, so 1 is the second value and 3 the fourth.
    EXPECT_EQ(record.Field(1), "1'2");
    EXPECT_EQ(record.Field(3), "A B");
}

TEST_F(RMonitorRecords, RegistrationLapsAndTimesFollowTheOptions)
{
    // Above 2147483647, so a signed 32-bit conversion would print a negative number.
    EXPECT_EQ(RMonitorRegistration(3000000000u, "42"), "3000000000");
    g_RMonRegField = 0;
    EXPECT_EQ(RMonitorRegistration(1234, "42"), "42");

    EXPECT_EQ(RMonitorShownLaps(5, true), 5u);
    EXPECT_EQ(RMonitorShownLaps(5, false), 4u);
    // Zero stays zero instead of going one below.
    EXPECT_EQ(RMonitorShownLaps(0, false), 0u);

    g_TicksPerSecond = 16000;
    g_PrecisionRMon = 1;
    // 984000 ticks at 16000 a second are 61.5 seconds, shown with the one decimal asked for.
    EXPECT_EQ(RMonitorTicksTime(16000 * 61 + 8000), "00:01:01.5");
}

TEST_F(RMonitorRecords, HeartbeatFlagTextFollowsTheFlagState)
{
    CRaceData race;
    // Captures race by reference, so each call sees the flags as they stand then. The texts are
    // padded to six characters.
    const auto text = [&] { return RMonitorStatusText(race); };
    EXPECT_EQ(text(), "      ");
    g_RMonNonStandard = 1;
    EXPECT_EQ(text(), "Stop  ");

    race.m_bTiming = 1;
    race.m_bPreStart = 1;
    EXPECT_EQ(text(), "PStart");
    g_RMonNonStandard = 0;
    EXPECT_EQ(text(), "      ");
    race.m_bPreStart = 0;
    EXPECT_EQ(text(), "Green ");
    // Flags set from here on stay set, so each new text shows which one wins: yellow over red, red
    // over finish, finish over white. White also needs the non-standard option; without it the
    // text stays green.
    race.m_bWhiteShown = 1;
    race.m_bLastLap = 1;
    EXPECT_EQ(text(), "Green ");
    g_RMonNonStandard = 1;
    EXPECT_EQ(text(), "White ");
    race.m_bFinish = 1;
    EXPECT_EQ(text(), "Finish");
    race.m_bRedFlag = 1;
    EXPECT_EQ(text(), "Red   ");
    race.m_bCautionScore = 1;
    EXPECT_EQ(text(), "Yellow");
}

TEST_F(RMonitorRecords, LongLinesAreCutForTcpAndStillEndTheirLine)
{
    const std::string fits = std::string(256, 'a') + "\r\n";
    EXPECT_EQ(RMonitorTcpLine(fits), fits);
    const std::string cut = RMonitorTcpLine(std::string(300, 'a') + "\r\n");
    EXPECT_EQ(cut.size(), kRMonitorTcpLineLimit);
    EXPECT_EQ(cut.substr(cut.size() - 2), "\r\n");
    // The first \r is the one at the end, so the cut left no second line ending inside.
    EXPECT_EQ(cut.find('\r'), cut.size() - 2);
}

TEST_F(RMonitorRecords, OnlyHeartbeatRecordsCountAsHeartbeats)
{
    EXPECT_TRUE(IsRMonitorHeartbeat("$F,9999,\"00:00:00\",\"x\",\"y\",\"Green \"\r\n"));
    EXPECT_FALSE(IsRMonitorHeartbeat("$COMP,\"1\",\"$F\",1,\"\",\"\",\"\",\"     \"\r\n"));
    // The tag must open the line; "$F," inside a field does not count.
    EXPECT_FALSE(IsRMonitorHeartbeat("$A,\"$F,\"\r\n"));
}
