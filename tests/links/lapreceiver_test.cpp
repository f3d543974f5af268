/*
 * Checks the text line made for a counted lap and the serial port that queues and sends such
 * lines, both apart and together. The fixture maps a COM number to a pseudo-terminal through the
 * settings store, so a test reads back at the far end what the port wrote. Crossings are scored by
 * the race, turned into a line and handed to QueueLine. The output switch, the precision and the
 * current store are globals, which the fixture sets for each test and resets afterwards. A mapping
 * has to be in the store before Open is called.
 */
#include "links/lapreceiverline.h"
#include "links/lapreceiverport.h"

#include "engine/settingsstore.h"
#include "tests/engine/racefixture.h"
#include "tests/support/messageboxrecorder.h"
#include "tests/support/ptypair.h"
#include "tests/support/tempdir.h"

#include <optional>

namespace {

constexpr int kPort = 7;
const std::string kPreamble = "\xFF\xFF";

// A lap-receiver port whose far end is a pseudo-terminal, beside a race scored by the engine.
class LapReceiverTest : public RaceFixture
{
protected:
    LapReceiverTest() : m_store(m_dir.File("settings.QSX"))
    {
        // The store has to be current before MapPort writes the mapping into it.
        SetSettingsStore(&m_store);
        MapPort(m_receiver);
        g_LapReceiverOn = 1;
        g_Precision = 3;
    }
    ~LapReceiverTest() override
    {
        // The port is closed first, while the pseudo-terminal and the settings store it was opened
        // with still exist.
        m_port.Close();
        g_LapReceiverOn = 0;
        g_Precision = 3;
        SetSettingsStore(nullptr);
    }

    // Writes the path of the terminal's slave side under the name COM7. A second call replaces the
    // mapping, which counts from the next Open.
    void MapPort(const PtyPair &far)
    {
        WriteSettingString(kSettingsRoot, "SerialPorts", "COM" + std::to_string(kPort),
                           far.SlavePath());
    }

    // The racer's laps of 10 s and `lap` s under green, the last one counted.
    ScoredCrossing TwoCrossings(std::int32_t tx, double lap)
    {
        race.SetFlagState(FlagState::Green);
        Cross(tx, 10.0);
        // Cross takes the time since the start, not the lap: a lap of 83.456 s puts this crossing
        // at 93.456 s.
        return Cross(tx, 10.0 + lap);
    }

    // The two fields stand between the bytes 0x02 and 0x03 with no separator, so their digit
    // counts alone tell them apart.
    static std::string Line(const std::string &tx, const std::string &lap)
    {
        return "\x02" + tx + lap + "\x03";
    }

    // The order matters: m_store is built from m_dir, and m_port, declared last, is destroyed
    // first.
    TempDir m_dir;
    CSettingsStore m_store;
    PtyPair m_receiver;
    CLapReceiverPort m_port;
};

} // namespace

TEST_F(LapReceiverTest, PreambleThenOneLineForTheLap)
{
    ASSERT_EQ(m_port.Open(kPort), 0);
    EXPECT_TRUE(m_port.IsRunning());
    m_port.QueueLine(kPreamble);

    const ScoredCrossing lap = TwoCrossings(1234, 83.456);
    const std::optional<std::string> line = LapReceiverLineFor(race, lap);
    ASSERT_TRUE(line);
    // 83.456 s is 1:23.4560, written as one digit of minutes, two of seconds and four of decimals.
    EXPECT_EQ(*line, Line("0001234", "1234560"));
    m_port.QueueLine(*line);

    const std::string expected = kPreamble + Line("0001234", "1234560");
    EXPECT_EQ(m_receiver.Read(expected.size(), 30000), expected);
    EXPECT_EQ(m_receiver.ReadAvailable(100), "");
}

TEST_F(LapReceiverTest, LineOnlyForACountedLapWithTheOutputOnAndNoCaution)
{
    // The crossing at 95.0 s comes 1.544 s after the one at 93.456 s, under the minimum of 5 s, so
    // it is not counted.
    race.m_minLapSeconds = 5;
    const ScoredCrossing counted = TwoCrossings(1234, 83.456);
    const ScoredCrossing tooSoon = Cross(1234, 95.0);
    ASSERT_EQ(counted.m_bCounted, 1);
    ASSERT_EQ(tooSoon.m_bCounted, 0);
    EXPECT_FALSE(LapReceiverLineFor(race, tooSoon));

    struct Case
    {
        const char *name;
        std::atomic<std::uint8_t> *flag;
    };
    // Each flag is cleared again before the next one is set, so each has to hold the line back on
    // its own.
    for (const Case &c : {Case{"caution", &race.m_bCaution}, Case{"scored caution", &race.m_bCautionScore},
                          Case{"red flag", &race.m_bRedFlag}}) {
        *c.flag = 1;
        EXPECT_FALSE(LapReceiverLineFor(race, counted)) << c.name;
        *c.flag = 0;
    }
    g_LapReceiverOn = 0;
    EXPECT_FALSE(LapReceiverLineFor(race, counted));
    g_LapReceiverOn = 1;
    // The same crossing gives a line again, so the refusals above came from the flags and the
    // switch and not from the crossing.
    EXPECT_TRUE(LapReceiverLineFor(race, counted));
}

TEST_F(LapReceiverTest, LapTextFollowsPrecisionAndShownLaps)
{
    race.SetFlagState(FlagState::Green);
    // The first counted crossing shows no lap yet.
    const ScoredCrossing first = Cross(77, 10.0);
    ASSERT_EQ(first.m_bCounted, 1);
    EXPECT_EQ(LapReceiverLineFor(race, first), Line("0000077", "0000000"));

    const ScoredCrossing lap = Cross(77, 10.0 + 83.456);
    g_Precision = 1;
    // One decimal rounds 83.456 to 83.5, and the field is still filled up to four decimals:
    // 1:23.5000.
    EXPECT_EQ(LapReceiverLineFor(race, lap), Line("0000077", "1235000"));

    // A larger transponder id takes more digits.
    EXPECT_EQ(FormatLapReceiverLine(12345678, 5.25), Line("12345678", "0052500"));
}

TEST_F(LapReceiverTest, OpenWhileRunningIsRefusedAndLeavesTheOutputAlone)
{
    ASSERT_EQ(m_port.Open(kPort), 0);
    EXPECT_EQ(m_port.Open(kPort), -1);
    EXPECT_EQ(m_port.Open(kPort + 1), -1);
    m_port.QueueLine(kPreamble);
    EXPECT_EQ(m_receiver.Read(2, 30000), kPreamble);
}

TEST_F(LapReceiverTest, CloseIsHarmlessTwiceAndWithoutOpen)
{
    m_port.Close();
    ASSERT_EQ(m_port.Open(kPort), 0);
    m_port.Close();
    m_port.Close();
    EXPECT_FALSE(m_port.IsRunning());
    EXPECT_FALSE(m_port.HasPort());
    // It opens again afterwards.
    ASSERT_EQ(m_port.Open(kPort), 0);
    m_port.QueueLine(kPreamble);
    EXPECT_EQ(m_receiver.Read(2, 30000), kPreamble);
}

TEST_F(LapReceiverTest, LinesQueuedBeforeACloseAreNeverSentLater)
{
    ASSERT_EQ(m_port.Open(kPort), 0);
    // Some of these may reach the first terminal before the close; whatever still waits must be
    // dropped by it.
    for (int i = 0; i < 40; ++i)
        m_port.QueueLine(FormatLapReceiverLine(1000 + i, 60.0));
    m_port.Close();
    EXPECT_EQ(m_port.QueuedCount(), 0u);
    // Nor are lines queued while the port is closed.
    m_port.QueueLine(FormatLapReceiverLine(999, 60.0));
    EXPECT_EQ(m_port.QueuedCount(), 0u);

    // A fresh terminal takes over the same COM number, so a line left from before the close would
    // arrive here, ahead of or after the preamble.
    PtyPair next;
    MapPort(next);
    ASSERT_EQ(m_port.Open(kPort), 0);
    m_port.QueueLine(kPreamble);
    EXPECT_EQ(next.Read(2, 30000), kPreamble);
    EXPECT_EQ(next.ReadAvailable(150), "");
}

TEST_F(LapReceiverTest, QueueIsBounded)
{
    ASSERT_EQ(m_port.Open(kPort), 0);
    for (std::size_t i = 0; i < 3 * CLapReceiverPort::kQueueLimit; ++i)
        m_port.QueueLine(FormatLapReceiverLine(static_cast<std::int32_t>(i), 60.0));
    EXPECT_LE(m_port.QueuedCount(), CLapReceiverPort::kQueueLimit);
    EXPECT_GT(m_port.QueuedCount(), 0u);
}

TEST_F(LapReceiverTest, PortThatCannotOpenIsReported)
{
    MessageBoxRecorder boxes;
    // The mapping exists but its path does not, so it is the opening itself that fails.
    WriteSettingString(kSettingsRoot, "SerialPorts", "COM9", m_dir.File("no-such-receiver"));
    EXPECT_EQ(m_port.Open(9), -1);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Cannot Open COM to Pellorix"});
    EXPECT_FALSE(m_port.IsRunning());
    EXPECT_FALSE(m_port.HasPort());
}

// A receiver whose line is held by flow control costs the one who queues nothing, and keeps
// its newest laps: the oldest go first, and what waits goes out once the line moves again.
TEST_F(LapReceiverTest, HeldLineKeepsTheNewestLaps)
{
    // Held before the port opens, so that no line gets out while the queue fills.
    m_receiver.Hold();
    ASSERT_EQ(m_port.Open(kPort), 0);
    const std::size_t laps = CLapReceiverPort::kQueueLimit + 40;
    for (std::size_t i = 0; i < laps; ++i)
        m_port.QueueLine(FormatLapReceiverLine(static_cast<std::int32_t>(i), 60.0));
    EXPECT_EQ(m_port.QueuedCount(), CLapReceiverPort::kQueueLimit);
    m_receiver.Release();
    // With 40 lines more than the queue takes, those numbered 0 to 39 are dropped and number 40 is
    // the first to arrive.
    const std::string first = FormatLapReceiverLine(40, 60.0) + FormatLapReceiverLine(41, 60.0);
    EXPECT_EQ(m_receiver.Read(first.size(), 30000), first);
}
