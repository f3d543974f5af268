/*
 * Tests the serial line class on a pseudo-terminal whose far end the test holds. MapPort writes
 * the device path for a port number into the settings, Open looks it up there, and bytes then pass
 * between the line and the far end. Calls report by number: Open, Write and Close give 1 on
 * success and 0 on failure, while Read gives the count of bytes taken. A recorder catches the
 * message boxes a failed Open raises.
 */
#include "links/serialline.h"

#include "engine/settingsstore.h"
#include "tests/support/messageboxrecorder.h"
#include "tests/support/ptypair.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

class SerialLineTest : public ::testing::Test
{
protected:
    SerialLineTest() : m_store(m_dir.File("settings.QSX")) { SetSettingsStore(&m_store); }
    ~SerialLineTest() override { SetSettingsStore(nullptr); }

    void MapPort(int port, const std::string &path)
    {
        WriteSettingString(kSettingsRoot, "SerialPorts", "COM" + std::to_string(port), path);
    }

    // Reads single bytes until `count` came or a generous time passed.
    static std::string ReadBytes(CSerialLine &line, std::size_t count)
    {
        std::string got;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Read returns 0 at once when nothing waits, hence the short sleep between tries. On
        // timeout the caller gets a short string, so its comparison fails instead of the test
        // hanging.
        while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
            char byte = 0;
            if (line.Read(&byte, 1) == 1)
                got += byte;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return got;
    }

    TempDir m_dir;
    CSettingsStore m_store;
    MessageBoxRecorder m_boxes;
    PtyPair m_far;
};

// Includes zero, carriage return, line feed and the flow control bytes 0x11 and 0x13, which a
// terminal not in raw mode may change or swallow.
std::string EveryByteValue()
{
    std::string bytes;
    // The counter is an int because a char could not reach 256 to end the loop.
    for (int value = 0; value < 256; ++value)
        bytes += static_cast<char>(value);
    return bytes;
}

} // namespace

TEST_F(SerialLineTest, EveryByteValuePassesBothWaysUnchanged)
{
    MapPort(12, m_far.SlavePath());
    CSerialLine line;
    ASSERT_EQ(line.Open(12, 19200), 1);

    const std::string all = EveryByteValue();
    m_far.Write(all);
    EXPECT_EQ(ReadBytes(line, all.size()), all);

    // The 1 means success, not a byte count: 256 bytes are written here.
    EXPECT_EQ(line.Write(all.data(), static_cast<int>(all.size())), 1);
    EXPECT_EQ(m_far.Read(all.size(), 30000), all);
    EXPECT_TRUE(m_boxes.Texts().empty());
}

// Nothing is ever sent here before the reads, so a read that waited for data would never
// come back.
TEST_F(SerialLineTest, ReadNeverWaitsAndTakesOnlyWhatWaits)
{
    MapPort(3, m_far.SlavePath());
    CSerialLine line;
    ASSERT_EQ(line.Open(3, 9600), 1);

    // A count of 0 asks for two bytes, so the buffer needs room for two even then.
    char buffer[2] = {};
    EXPECT_EQ(line.Read(buffer, 1), 0);
    EXPECT_EQ(line.Read(buffer, 0), 0);

    // One byte waiting is too few for a two-byte read, and stays for the next read.
    m_far.Write("A");
    // Gives "A" time to arrive, so that the 0 below comes from one waiting byte and not from an
    // empty line.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(line.Read(buffer, 0), 0);
    m_far.Write("B");
    int read = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((read = line.Read(buffer, 0)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(read, 2);
    EXPECT_EQ(std::string(buffer, 2), "AB");
}

TEST_F(SerialLineTest, FarEndGoneMakesIsAliveReportTheLineGone)
{
    MapPort(17, m_far.SlavePath());
    CSerialLine line;
    ASSERT_EQ(line.Open(17, 115200), 1);
    EXPECT_EQ(line.IsAlive(), 1);
    m_far.CloseMaster();
    EXPECT_EQ(line.IsAlive(), 0);
    char byte = 0;
    EXPECT_EQ(line.Read(&byte, 1), 0);
    // The line is still open after the hang-up, so Close succeeds; on a line never opened it gives
    // 0.
    EXPECT_EQ(line.Close(), 1);
    EXPECT_EQ(line.IsAlive(), 0);
}

TEST_F(SerialLineTest, LineNeverOpenedDoesNothing)
{
    CSerialLine line;
    char byte = 'x';
    EXPECT_EQ(line.Write(&byte, 1), 0);
    EXPECT_EQ(line.Read(&byte, 1), 0);
    EXPECT_EQ(line.IsAlive(), 0);
    EXPECT_EQ(line.Close(), 0);
}

TEST_F(SerialLineTest, OpenFailuresReportAsTheLineDoes)
{
    struct Case
    {
        std::string path;
        int baud;
        std::vector<std::string> boxes;
    };
    // /dev/null opens but is no terminal, so reading its settings fails. The last case gets past
    // that and fails on 12345, which is not a standard baud rate.
    const std::vector<Case> cases = {
        // A missing device goes to the debug output only; the caller shows its own message.
        {m_dir.File("no-such-device"), 9600, {}},
        {"/dev/null", 9600, {"Fatal Error.\nUnable to GetCommState"}},
        {m_far.SlavePath(), 12345, {"Fatal Error.\nUnable to SetCommState"}},
    };
    for (const Case &c : cases) {
        // A new recorder for each case keeps the boxes of earlier cases out of the comparison.
        MessageBoxRecorder boxes;
        MapPort(40, c.path);
        CSerialLine line;
        EXPECT_EQ(line.Open(40, c.baud), 0) << c.path;
        EXPECT_EQ(boxes.Texts(), c.boxes) << c.path;
        EXPECT_EQ(line.IsAlive(), 0) << c.path;
    }
}

TEST_F(SerialLineTest, PortWithoutOverrideUsesTheDefaultTable)
{
    // COM ports count from 1 and ttyS devices from 0, so port 2 is ttyS1. DevicePath only looks up
    // the name; no device is opened.
    EXPECT_EQ(CSerialLine::DevicePath(2), "/dev/ttyS1");
    MapPort(2, "/dev/serial/by-id/decoder");
    EXPECT_EQ(CSerialLine::DevicePath(2), "/dev/serial/by-id/decoder");
}
