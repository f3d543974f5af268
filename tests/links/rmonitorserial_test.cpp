#include "links/rmonitorserial.h"

#include "engine/raceengine.h"
#include "engine/settingsstore.h"
#include "platform/namedsync.h"
#include "tests/support/ptypair.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <mutex>

namespace {

constexpr int kPort = 7;

class RMonitorSerialTest : public ::testing::Test
{
protected:
    RMonitorSerialTest() : m_store(m_dir.File("settings.QSX"))
    {
        SetSettingsStore(&m_store);
        WriteSettingString(kSettingsRoot, "SerialPorts", "COM" + std::to_string(kPort),
                           m_device.SlavePath());
        ClearRMonitorSerialQueues();
    }
    ~RMonitorSerialTest() override
    {
        sender.Stop();
        ClearRMonitorSerialQueues();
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
    for (int n = 1; n <= 3; ++n)
        QueueRMonitorSerialLine(Record(n));
    for (int n = 1; n <= 3; ++n)
        QueueRMonitorSerialLine(Heartbeat(n));
    ASSERT_EQ(sender.Start(kPort), 0);
    EXPECT_TRUE(sender.IsRunning());
    const std::string wanted =
        Heartbeat(1) + Record(1) + Heartbeat(2) + Record(2) + Heartbeat(3) + Record(3);
    EXPECT_EQ(m_device.Read(wanted.size(), 30000), wanted);
}

TEST_F(RMonitorSerialTest, StoppingDropsTheLinesStillQueued)
{
    ASSERT_EQ(sender.Start(kPort), 0);
    for (int n = 0; n < 500; ++n)
        QueueRMonitorSerialLine(Record(n));
    sender.Stop();
    EXPECT_FALSE(sender.IsRunning());
    std::lock_guard lock(GetNamedMutex(kRMonDataMutexName));
    EXPECT_TRUE(g_RMonLineQueue.empty());
    EXPECT_TRUE(g_RMonFlagQueue.empty());
}

TEST_F(RMonitorSerialTest, LinesQueuedWhileStoppedWaitForTheNextStart)
{
    QueueRMonitorSerialLine(Record(1));
    EXPECT_EQ(m_device.ReadAvailable(100), "");
    ASSERT_EQ(sender.Start(kPort), 0);
    EXPECT_EQ(m_device.Read(Record(1).size(), 30000), Record(1));
}

TEST_F(RMonitorSerialTest, PortThatCannotOpenLeavesNoSender)
{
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
    ASSERT_EQ(sender.Start(8), 0);
    QueueRMonitorSerialLine(Record(1));
    EXPECT_EQ(other.Read(Record(1).size(), 30000), Record(1));
    EXPECT_EQ(m_device.ReadAvailable(50), "");
}

TEST_F(RMonitorSerialTest, EngineReachesTheSenderOnlyOnceInstalled)
{
    CRaceData race;
    CRaceEngine engine(race);
    EXPECT_EQ(engine.StartRMonitorSerial(kPort), -1);
    engine.StopRMonitorSerial();
    engine.SetRMonitorSerialOutput(&sender);
    EXPECT_EQ(engine.StartRMonitorSerial(kPort), 0);
    EXPECT_TRUE(sender.IsRunning());
    engine.StopRMonitorSerial();
    EXPECT_FALSE(sender.IsRunning());
}
