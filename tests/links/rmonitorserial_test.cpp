/*
 * Runs the serial sender against a pseudo-terminal that stands in for a COM port. The
 * "SerialPorts" setting maps a port number to the terminal's slave path, Start opens that path,
 * and the tests read what was sent from the other end. Lines may be queued before Start and wait
 * there; heartbeats and other lines take turns going out. Stop empties the queues. The last tests
 * reach the sender through the engine and run two senders side by side.
 */
#include "links/rmonitorserial.h"

#include "engine/raceengine.h"
#include "engine/settingsstore.h"
#include "tests/support/ptypair.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>


namespace {

constexpr int kPort = 7;

class RMonitorSerialTest : public ::testing::Test
{
protected:
    RMonitorSerialTest() : m_store(m_dir.File("settings.QSX"))
    {
        // The store must be installed before the port mapping is written, since the setting goes
        // through it.
        SetSettingsStore(&m_store);
        WriteSettingString(kSettingsRoot, "SerialPorts", "COM" + std::to_string(kPort),
                           m_device.SlavePath());
    }
    ~RMonitorSerialTest() override
    {
        // Stops the sender while its device and the settings store still exist.
        sender.Stop();
        SetSettingsStore(nullptr);
    }

    static std::string Heartbeat(int n) { return "$F," + std::to_string(n) + "\r\n"; }
    static std::string Record(int n) { return "$G," + std::to_string(n) + "\r\n"; }

    TempDir m_dir;
    CSettingsStore m_store;
    PtyPair m_device;
    CRMonitorSerialSender sender;
};

} // namespace

TEST_F(RMonitorSerialTest, HeartbeatsAndOtherLinesGoOutInTurn)
{
    // Records are queued first and all six lines before Start, so the alternation read below
    // cannot come from the order of queueing.
    for (int n = 1; n <= 3; ++n)
        sender.QueueLine(Record(n));
    for (int n = 1; n <= 3; ++n)
        sender.QueueLine(Heartbeat(n));
    ASSERT_EQ(sender.Start(kPort), 0);
    EXPECT_TRUE(sender.IsRunning());
    const std::string wanted =
        Heartbeat(1) + Record(1) + Heartbeat(2) + Record(2) + Heartbeat(3) + Record(3);
    EXPECT_EQ(m_device.Read(wanted.size(), 30000), wanted);
}

TEST_F(RMonitorSerialTest, StoppingDropsTheLinesStillQueued)
{
    ASSERT_EQ(sender.Start(kPort), 0);
    // However many of these lines go out before Stop, none may be left for a later Start.
    for (int n = 0; n < 500; ++n)
        sender.QueueLine(Record(n));
    sender.Stop();
    EXPECT_FALSE(sender.IsRunning());
    EXPECT_TRUE(sender.LineQueue().empty());
    EXPECT_TRUE(sender.FlagQueue().empty());
}

TEST_F(RMonitorSerialTest, LinesQueuedWhileStoppedWaitForTheNextStart)
{
    sender.QueueLine(Record(1));
    EXPECT_EQ(m_device.ReadAvailable(100), "");
    ASSERT_EQ(sender.Start(kPort), 0);
    EXPECT_EQ(m_device.Read(Record(1).size(), 30000), Record(1));
}

TEST_F(RMonitorSerialTest, PortThatCannotOpenLeavesNoSender)
{
    // The path lies in the test's own directory, where nothing was created, so opening it fails.
    WriteSettingString(kSettingsRoot, "SerialPorts", "COM9", m_dir.File("no-such-device"));
    EXPECT_EQ(sender.Start(9), -1);
    EXPECT_FALSE(sender.IsRunning());
    sender.Stop();
}

TEST_F(RMonitorSerialTest, StartWhileRunningMovesToTheNewPort)
{
    PtyPair other;
    WriteSettingString(kSettingsRoot, "SerialPorts", "COM8", other.SlavePath());
    ASSERT_EQ(sender.Start(kPort), 0);
    // No Stop in between: the second Start itself has to let go of the first port.
    ASSERT_EQ(sender.Start(8), 0);
    sender.QueueLine(Record(1));
    EXPECT_EQ(other.Read(Record(1).size(), 30000), Record(1));
    EXPECT_EQ(m_device.ReadAvailable(50), "");
}

TEST_F(RMonitorSerialTest, EngineReachesTheSenderOnlyOnceInstalled)
{
    CRaceData race;
    CRaceEngine engine(race);
    EXPECT_EQ(engine.StartRMonitorSerial(kPort), -1);
    // With no sender installed this line is dropped, not kept. Both records have the same length,
    // so the read below would return this one if it had been held.
    engine.QueueRMonitorSerialLine(Record(1));
    engine.StopRMonitorSerial();
    engine.SetRMonitorSerialOutput(&sender);
    engine.QueueRMonitorSerialLine(Record(2));
    EXPECT_EQ(engine.StartRMonitorSerial(kPort), 0);
    EXPECT_TRUE(sender.IsRunning());
    EXPECT_EQ(m_device.Read(Record(2).size(), 30000), Record(2));
    engine.StopRMonitorSerial();
    EXPECT_FALSE(sender.IsRunning());
}

// Each session's engine has a sender of its own: what one queues, or stops, is its own.
TEST_F(RMonitorSerialTest, TwoSendersShareNoQueueAndNoStop)
{
    PtyPair other;
    WriteSettingString(kSettingsRoot, "SerialPorts", "COM8", other.SlavePath());
    CRMonitorSerialSender second;
    ASSERT_EQ(sender.Start(kPort), 0);
    ASSERT_EQ(second.Start(8), 0);
    second.QueueLine(Heartbeat(2));
    sender.Stop();
    EXPECT_TRUE(second.IsRunning());
    // Queued on the stopped sender, this must stay in its own queue and not come out of the other
    // sender's port.
    sender.QueueLine(Record(1));
    EXPECT_EQ(other.Read(Heartbeat(2).size(), 30000), Heartbeat(2));
    EXPECT_EQ(other.ReadAvailable(50), "");
    EXPECT_EQ(second.LineQueue().size(), 0u);
    EXPECT_EQ(sender.LineQueue().size(), 1u);
}
