// The RMonitor feed through tavrick-sh, as a timing desk runs it: clients on loopback and a
// device on a pseudo-terminal follow a scripted race.

#include "tests/peers/rmonitorclient.h"
#include "tests/peers/zarndecoderpeer.h"
#include "tests/support/freeport.h"
#include "tests/support/patience.h"
#include "tests/support/ptypair.h"
#include "tests/support/shellprocess.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Records from the serial device's bytes, split at CR LF.
std::vector<RMonitorRecord> SerialRecords(const std::string &bytes)
{
    std::vector<RMonitorRecord> records;
    std::size_t at = 0;
    for (std::size_t end; (end = bytes.find("\r\n", at)) != std::string::npos; at = end + 2)
        records.push_back(RMonitorClient::Parse(bytes.substr(at, end - at)));
    return records;
}

class RMonitorShellTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(port, 0);
        shell.Send("setnum RMonitor Port " + std::to_string(port));
        shell.Send("set SerialPorts COM5 " + device.SlavePath());
        shell.Send("rmon start");
        ASSERT_EQ(WaitFor("RMON"), "RMON server=on port=" + std::to_string(port));
    }

    // The next line that starts with the prefix; the lines before it are read past and kept.
    std::string WaitFor(const std::string &prefix)
    {
        for (;;) {
            const std::string line = shell.ReadLine(kPatience);
            if (line.empty() || line.rfind(prefix, 0) == 0)
                return line;
            m_seen.push_back(line);
        }
    }
    int Count(const std::string &prefix) const
    {
        int count = 0;
        for (const std::string &line : m_seen)
            count += line.rfind(prefix, 0) == 0;
        return count;
    }

    // Connects and waits until the shell has served the client.
    void Join(RMonitorClient &client, int clients, int receiveBuffer = 0)
    {
        ASSERT_TRUE(client.Connect(port, receiveBuffer));
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        std::string state;
        do {
            shell.Send("rmon clients");
            state = WaitFor("RMON clients=");
        } while (state.rfind("RMON clients=" + std::to_string(clients) + " ", 0) != 0 &&
                 std::chrono::steady_clock::now() < deadline);
        ASSERT_EQ(state.rfind("RMON clients=" + std::to_string(clients) + " ", 0), 0u) << state;
    }

    TempDir folder;
    int port = FreeTcpPort();
    PtyPair device;
    ShellProcess shell{TAVRICK_SH, folder};
    std::vector<std::string> m_seen;
};

} // namespace

TEST_F(RMonitorShellTest, ScriptedRaceReachesEveryClientAndTheSerialLine)
{
    shell.Send("rmserial 5");
    ASSERT_EQ(WaitFor("RMSERIAL"), "RMSERIAL port=5");

    RMonitorClient first;
    ASSERT_NO_FATAL_FAILURE(Join(first, 1));
    EXPECT_EQ(first.ReadCount(5, kPatience).size(), 5u);
    // A client that never reads stays connected through the whole race.
    RMonitorClient stalled;
    ASSERT_NO_FATAL_FAILURE(Join(stalled, 2, 2048));
    RMonitorClient second;
    ASSERT_NO_FATAL_FAILURE(Join(second, 3));
    const auto burst = second.ReadCount(5, kPatience);
    EXPECT_EQ(burst.size(), 5u);
    EXPECT_TRUE(first.ReadFor(100ms).empty()) << "the first client saw another's burst";

    constexpr int kLaps = 6;
    shell.Send("class Junior");
    for (int tx = 11; tx <= 13; ++tx)
        shell.Send("assign " + std::to_string(tx) + " " + std::to_string(tx - 4) + " Last First - -");
    // START opens the session on every client, with a heartbeat of its clock.
    shell.Send("flag green");
    int seq = 0;
    for (int lap = 0; lap < kLaps; ++lap) {
        for (int tx = 11; tx <= 13; ++tx)
            shell.Send("x " + std::to_string(++seq) + " " + std::to_string(tx) + " " +
                       std::to_string(10 + 60 * lap + tx));
        shell.Send("rmon beat");
    }
    shell.Send("rmon clients");
    EXPECT_EQ(WaitFor("RMON clients="), "RMON clients=3 listening=1");
    EXPECT_EQ(Count("PUBLISH"), 3 * kLaps);

    for (RMonitorClient *client : {&first, &second}) {
        // The script ends with a heartbeat after the last lap.
        int passings = 0;
        const auto records = client->ReadUntil(
            [&](const RMonitorRecord &record) {
                passings += record.tag == "$J";
                return record.tag == "$F" && passings == 3 * kLaps;
            },
            kPatience);
        EXPECT_EQ(CountTag(records, "$I"), 1);
        EXPECT_EQ(CountTag(records, "$A"), 3);
        EXPECT_EQ(CountTag(records, "$J"), 3 * kLaps);
        EXPECT_GE(CountTag(records, "$G"), 3 * kLaps);
        EXPECT_GE(CountTag(records, "$H"), 3 * kLaps);
        EXPECT_EQ(CountTag(records, "$F"), kLaps + 1);
        for (const RMonitorRecord &record : records)
            EXPECT_TRUE(record.IsValid()) << record.line << ": " << record.error;
    }

    // The serial copy: the same records, the heartbeats going out between the others.
    std::string bytes;
    std::vector<RMonitorRecord> serial;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (CountTag(serial, "$J") < 3 * kLaps && std::chrono::steady_clock::now() < deadline) {
        bytes += device.ReadAvailable(200);
        serial = SerialRecords(bytes);
    }
    EXPECT_EQ(CountTag(serial, "$J"), 3 * kLaps);
    EXPECT_EQ(CountTag(serial, "$A"), 3);
    std::size_t firstBeat = serial.size();
    for (std::size_t i = 0; i < serial.size(); ++i) {
        EXPECT_TRUE(serial[i].IsValid()) << serial[i].line;
        if (serial[i].tag == "$F" && firstBeat == serial.size())
            firstBeat = i;
    }
    EXPECT_LT(firstBeat + 1, serial.size()) << "no heartbeat between the other records";
    EXPECT_GE(CountTag(serial, "$F"), 1);
}

TEST_F(RMonitorShellTest, ATwentyFirstClientIsServedAndTheOneThatTookLeastGivesWay)
{
    // The client connected first takes nothing after its connect (its small receive buffer
    // bounds what its system takes for it); nineteen scoreboards read all they are sent.
    RMonitorClient idle;
    ASSERT_NO_FATAL_FAILURE(Join(idle, 1, 2048));
    std::vector<std::unique_ptr<RMonitorClient>> clients;
    for (int n = 2; n <= 20; ++n) {
        clients.push_back(std::make_unique<RMonitorClient>());
        ASSERT_NO_FATAL_FAILURE(Join(*clients.back(), n));
    }
    std::atomic<bool> reading{true};
    std::thread readers([&] {
        while (reading)
            for (const auto &client : clients)
                client->Discard(1ms);
    });
    // A session of forty racers opens on every client: some twelve kilobytes each.
    for (int tx = 11; tx <= 50; ++tx)
        shell.Send("assign " + std::to_string(tx) + " " + std::to_string(tx) + " Last First " + std::string(200, 'm') +
                   " -");
    shell.Send("flag green");
    // The feed learns what a client took when it next sends to it, at most every 200 ms: two
    // heartbeats once what went before was read.
    for (int beat = 0; beat < 2; ++beat) {
        std::this_thread::sleep_for(500ms);
        shell.Send("tick");
    }
    std::this_thread::sleep_for(500ms);
    // Every client slot is held, and still one listens.
    shell.Send("rmon clients");
    EXPECT_EQ(WaitFor("RMON clients="), "RMON clients=20 listening=1");

    // The idle client is not read from before it is let go: that would be taking.
    RMonitorClient late;
    ASSERT_NO_FATAL_FAILURE(Join(late, 20));
    EXPECT_TRUE(idle.WaitClosed(kPatience));
    EXPECT_EQ(late.ReadCount(1, kPatience).front().tag, "$I");
    reading = false;
    readers.join();
    for (std::size_t i = 0; i < clients.size(); ++i)
        EXPECT_FALSE(clients[i]->IsClosedByServer()) << i;
}

TEST_F(RMonitorShellTest, LongMiscAndQuotedNameKeepEveryRecordOnItsLine)
{
    RMonitorClient client;
    ASSERT_NO_FATAL_FAILURE(Join(client, 1));
    client.ReadCount(5, kPatience);
    shell.Send("assign 11 7 O\"Neil Al\" " + std::string(300, 'm') + " -");
    shell.Send("flag green");
    shell.Send("x 1 11 10");
    shell.Send("x 2 11 70");
    const auto records = client.ReadUntil(
        [](const RMonitorRecord &record) { return record.tag == "$H" && record.Field(2) == "1"; },
        kPatience);
    ASSERT_EQ(CountTag(records, "$COMP"), 1);
    for (const RMonitorRecord &record : records) {
        if (record.tag == "$COMP")
            EXPECT_EQ(record.line.size(), 256u);
        else
            EXPECT_TRUE(record.IsValid()) << record.line << ": " << record.error;
        if (record.tag == "$A") {
            EXPECT_EQ(record.Field(3), "Al'");
            EXPECT_EQ(record.Field(4), "O'Neil");
        }
    }
    EXPECT_EQ(CountTag(records, "$J"), 2);
}

// The program stopped mid-race on a list of 30 laps and 1.250 miles; started again with its
// ZARN decoder, its RMonitor server serves a client before the recovery question, when there is
// no session yet. The Yes brings the session back; once the decoder's crossings are back, the
// client is told the session, its class, track length and racers, as at the start of a
// session, and the heartbeat counts the laps to go (29 for a leader on his first lap after the
// start).
TEST_F(RMonitorShellTest, ARecoveredSessionIsAnnouncedToTheClientsWaitingForIt)
{
    // What the stopped program left, made in a folder of its own (a second shell refuses the
    // data root of the one running) and put in place.
    TempDir before;
    RunShellScript(TAVRICK_SH, before,
                   "alist new HEAT 30 1.250\nalist load HEAT\nalist set 1 1 11\nalist set 1 2 7\n"
                   "flag green\nx 1 11 10\nx 2 11 70\nwrite-recovery recovery.csv\n");
    std::filesystem::copy(before.File("Assign"), folder.File("Assign"),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    for (const char *file : {"recovery.csv", "CurSeqNum.DAT"})
        std::filesystem::copy_file(before.File(file), folder.File(file),
                                   std::filesystem::copy_options::overwrite_existing);
    ZarnDecoderPeer decoder(DecoderPeerChannel::Kind::Tcp, false);
    shell.Send("setnum Miscl DemoMode 0\nopt DecoderType 1\nsetnum Miscl ZARNCommType 1\n"
               "set ZARN IPAddress 127.0.0.1\nsetnum ZARN IPPort " +
               std::to_string(decoder.Channel().TcpPort()) + "\nopen");
    // Connected once it asks the decoder for its status.
    ASSERT_TRUE(decoder.WaitForRequest([](const auto &requests) { return !requests.empty(); },
                                       static_cast<int>(kPatience.count() * 1000)));
    RMonitorClient client;
    ASSERT_NO_FATAL_FAILURE(Join(client, 1));
    const auto opening = client.ReadCount(5, kPatience);
    ASSERT_EQ(opening.size(), 5u);
    EXPECT_EQ(opening[3].Field(1), "0.000") << opening[3].line;

    shell.Send("has-data");
    EXPECT_EQ(WaitFor("RECOVERY"), "RECOVERY answer=recover");
    // Told at once, and once more when the read-back has ended (the decoder holds no crossing
    // the file lacks: at its first answer).
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    std::vector<RMonitorRecord> records;
    while (CountTag(records, "$C") < 2 && std::chrono::steady_clock::now() < deadline) {
        shell.Send("sleep 100\ntick");
        ASSERT_EQ(WaitFor("CLOCK").rfind("CLOCK", 0), 0u);
        const auto more = client.ReadFor(100ms);
        records.insert(records.end(), more.begin(), more.end());
    }
    std::string told;
    for (const RMonitorRecord &record : records)
        if (record.tag == "$C" || record.tag == "$A" || (record.tag == "$E" && record.Field(0) == "TRACKLENGTH"))
            told += record.tag + " " + record.Field(1) + "\n";
    EXPECT_EQ(told, "$E 1.250\n$C HEAT\n$A 7\n$E 1.250\n$C HEAT\n$A 7\n");
    shell.Send("rmon beat");
    const auto beat =
        client.ReadUntil([](const RMonitorRecord &record) { return record.tag == "$F"; }, kPatience);
    ASSERT_FALSE(beat.empty());
    EXPECT_EQ(beat.back().Field(0), "29") << beat.back().line;
}

TEST_F(RMonitorShellTest, SerialPortThatCannotOpenSaysSo)
{
    shell.Send("set SerialPorts COM9 " + folder.File("no-such-device"));
    shell.Send("rmserial 9");
    EXPECT_EQ(WaitFor("BOX"), "BOX Cannot open selected port. Please select another port.");
    shell.Send("rmserial stop");
    EXPECT_EQ(WaitFor("RMSERIAL"), "RMSERIAL port=off");
    shell.Send("rmon stop");
    EXPECT_EQ(WaitFor("RMON"), "RMON server=off");
}
