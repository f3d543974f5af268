/*
 * Drives a DeviceLineWriter against a pseudo-terminal. The fixture stores the terminal's path as
 * the setting for COM3, and Open is then given just the port number. Queue returns before the
 * bytes have reached the device, so the tests hold the line, look at what is waiting or dropped,
 * release it and compare what the device read. The slot function decides which waiting records a
 * newer one may replace.
 */
#include "links/devicelinewriter.h"

#include "engine/settingsstore.h"
#include "tests/support/patience.h"
#include "tests/support/ptypair.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int kPort = 3;
constexpr int kBaud = 9600;

// Records "A1\n", "B7\n": the letter is the slot.
std::string_view LetterSlot(std::string_view record)
{
    // An empty slot marks a record that is not replaced by later ones. The empty check has to come
    // first, since record[0] may not be read on an empty view.
    return record.empty() || record[0] == '-' ? std::string_view{} : record.substr(0, 1);
}

// A line writer on a pseudo-terminal that plays the device.
class DeviceLineWriterTest : public ::testing::Test
{
protected:
    DeviceLineWriterTest() : m_store(m_dir.File("settings.QSX"))
    {
        // WriteSettingString takes no store, so this one must be installed before the path is
        // written.
        SetSettingsStore(&m_store);
        WriteSettingString(kSettingsRoot, "SerialPorts", "COM" + std::to_string(kPort),
                           m_device.SlavePath());
    }
    // Members are destroyed after this body, so the global pointer is cleared while m_store still
    // exists.
    ~DeviceLineWriterTest() override { SetSettingsStore(nullptr); }

    static DeviceLineWriter::Rules Rules(std::size_t mostBytes = 64 * 1024)
    {
        return {.name = "Test line", .mostBytesWaiting = mostBytes, .slotOf = LetterSlot};
    }

    // Until the writer has found its line without room.
    static bool BecomesBehind(const DeviceLineWriter &writer)
    {
        const auto giveUpAt = std::chrono::steady_clock::now() + kPatience;
        while (!writer.Behind() && std::chrono::steady_clock::now() < giveUpAt)
            std::this_thread::sleep_for(1ms);
        // Asked once more, so a writer that fell behind just at the deadline still counts.
        return writer.Behind();
    }

    // Declared before the store, whose file lies in this folder: members are built in this order
    // and destroyed in reverse.
    TempDir m_dir;
    CSettingsStore m_store;
    PtyPair m_device;
};

} // namespace

TEST_F(DeviceLineWriterTest, HeldLineKeepsTheNewestRecordOfEachSlotAndEveryOtherInOrder)
{
    m_device.Hold();
    DeviceLineWriter writer(Rules());
    ASSERT_TRUE(writer.Open(kPort, kBaud));
    writer.Queue("-first\n");
    // On a line that keeps up, records of one slot are all sent, so A1 might survive if the writer
    // had not yet found the line blocked.
    ASSERT_TRUE(BecomesBehind(writer));
    // The queueing side never waits for the held line: every record is taken at once.
    for (const char *record : {"A1\n", "B1\n", "-reset\n", "A2\n", "C1\n", "B2\n", "-flag\n", "A3\n"})
        writer.Queue(record);
    // A newer record takes its place at the end and the older one goes, so A3 stands after "-flag"
    // and C1 before B2.
    EXPECT_EQ(writer.Waiting(), (std::vector<std::string>{"-first\n", "-reset\n", "C1\n", "B2\n",
                                                          "-flag\n", "A3\n"}));
    // A record replaced in its slot does not count as dropped.
    EXPECT_EQ(writer.Dropped(), 0u);
    EXPECT_EQ(m_device.ReadAvailable(50), "");

    m_device.Release();
    const std::string wanted = "-first\n-reset\nC1\nB2\n-flag\nA3\n";
    EXPECT_EQ(m_device.Read(wanted.size(), 30000), wanted);
    EXPECT_TRUE(writer.WaitUntilSent(kPatience));
}

TEST_F(DeviceLineWriterTest, BeyondItsBoundTheOldestGoFirst)
{
    m_device.Hold();
    // The bound is in bytes. Six records of three bytes make 18, four of them fill 12, so the
    // first two go and Dropped is 2.
    DeviceLineWriter writer(Rules(12));
    ASSERT_TRUE(writer.Open(kPort, kBaud));
    for (const char *record : {"-1\n", "-2\n", "-3\n", "-4\n", "-5\n", "-6\n"})
        writer.Queue(record);
    EXPECT_EQ(writer.Waiting(), (std::vector<std::string>{"-3\n", "-4\n", "-5\n", "-6\n"}));
    EXPECT_EQ(writer.Dropped(), 2u);
    m_device.Release();
    EXPECT_EQ(m_device.Read(12, 30000), "-3\n-4\n-5\n-6\n");
}

// A device that stops reading: the system's buffers fill and writes are cut short, yet every
// record reaches it whole and in order once it reads again.
TEST_F(DeviceLineWriterTest, LineThatIsNotReadGetsEveryRecordWhole)
{
    // The records come to 307,890 bytes in all, which the default bound of 64 KiB would not hold
    // without dropping the oldest.
    DeviceLineWriter writer(Rules(4 * 1024 * 1024));
    ASSERT_TRUE(writer.Open(kPort, kBaud));
    std::string wanted;
    for (int n = 0; n < 3000; ++n) {
        std::string record = "-" + std::to_string(n) + std::string(97, '.') + "\n";
        // Copied before the move below, which leaves the record's text unspecified.
        wanted += record;
        writer.Queue(std::move(record));
    }
    EXPECT_EQ(m_device.Read(wanted.size(), 60000), wanted);
    EXPECT_TRUE(writer.WaitUntilSent(kPatience));
}

// Neither a close nor the end waits for a line that takes nothing, whether the record is still
// waiting for room or half written.
TEST_F(DeviceLineWriterTest, CloseAndEndDoNotWaitForALineThatTakesNothing)
{
    const std::string huge(1024 * 1024, '-');
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "held" : "not read");
        PtyPair device;
        WriteSettingString(kSettingsRoot, "SerialPorts", "COM" + std::to_string(kPort),
                           device.SlavePath());
        if (held)
            device.Hold();
        // Room for both records, so neither is dropped for its size. They begin with a dash and
        // have no slot, so the second does not replace the first.
        auto writer = std::make_unique<DeviceLineWriter>(Rules(2 * huge.size()));
        ASSERT_TRUE(writer->Open(kPort, kBaud));
        writer->Queue(huge);
        writer->Queue(huge);
        writer->Close();
        // Succeeds though nobody read the records: what Close discards no longer counts as unsent.
        EXPECT_TRUE(writer->WaitUntilSent(kPatience));
        ASSERT_TRUE(writer->Open(kPort, kBaud));
        writer->Queue(huge);
        // The destructor runs on another thread so that a hang is reported by the wait below. The
        // future from std::async still joins when it goes out of scope.
        auto ended = std::async(std::launch::async, [&] { writer.reset(); });
        EXPECT_EQ(ended.wait_for(kPatience), std::future_status::ready);
    }
}

TEST_F(DeviceLineWriterTest, DeviceGoneIsReportedOnceAndWhatWaitsDropped)
{
    std::promise<void> reported;
    int losses = 0;
    // A promise accepts one value and throws on a second, so just the first loss sets it while the
    // count shows any further one.
    DeviceLineWriter writer(Rules(), [&] {
        if (++losses == 1)
            reported.set_value();
    });
    ASSERT_TRUE(writer.Open(kPort, kBaud));
    m_device.CloseMaster();
    writer.Queue("-1\n");
    ASSERT_EQ(reported.get_future().wait_for(kPatience), std::future_status::ready);
    EXPECT_FALSE(writer.IsOpen());
    // The line is closed by now and these rules do not keep records for a closed line, so this one
    // is discarded.
    writer.Queue("-2\n");
    EXPECT_TRUE(writer.Waiting().empty());
    EXPECT_TRUE(writer.WaitUntilSent(kPatience));
    EXPECT_EQ(losses, 1);
}

TEST_F(DeviceLineWriterTest, LanesTakeTurnsAndAClosedLineKeepsWhatTheRulesKeep)
{
    DeviceLineWriter::Rules rules = Rules();
    rules.lanes = 2;
    // The records are queued before Open and would be lost without this.
    rules.keepWhileClosed = true;
    DeviceLineWriter writer(rules);
    for (const char *record : {"-a\n", "-b\n", "-c\n"})
        writer.Queue(record, 1);
    writer.Queue("-1\n", 0);
    writer.Queue("-2\n", 0);
    EXPECT_EQ(writer.Waiting(1).size(), 3u);
    ASSERT_TRUE(writer.Open(kPort, kBaud));
    // Lane 0 goes first although lane 1 was filled earlier. They alternate until lane 0 is empty,
    // and "-c" then follows "-b" directly.
    const std::string wanted = "-1\n-a\n-2\n-b\n-c\n";
    EXPECT_EQ(m_device.Read(wanted.size(), 30000), wanted);
}

TEST_F(DeviceLineWriterTest, LineThatKeepsUpGetsEveryRecord)
{
    DeviceLineWriter writer(Rules());
    ASSERT_TRUE(writer.Open(kPort, kBaud));
    std::string wanted;
    for (int n = 0; n < 50; ++n) {
        // All fifty share slot A, yet none is replaced, because replacement is for a line that has
        // fallen behind.
        const std::string record = "A" + std::to_string(n) + "\n";
        wanted += record;
        writer.Queue(record);
    }
    EXPECT_EQ(m_device.Read(wanted.size(), 30000), wanted);
}
