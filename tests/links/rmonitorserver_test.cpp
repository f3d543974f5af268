// The RMonitor TCP server with real clients on loopback: opening bursts, the live records of
// a race, the twenty slots, clients that stop reading and records that must not break.

#include "links/rmonitorfeed.h"

#include "engine/options.h"
#include "engine/settingsstore.h"
#include "links/crossingoutputs.h"
#include "links/lapreceiverport.h"
#include "links/rmonitorrecords.h"
#include "links/rmonitorserial.h"
#include "links/viewerfeed.h"
#include "tests/engine/racefixture.h"
#include "tests/links/pumpedowner.h"
#include "tests/peers/rmonitorclient.h"
#include "tests/support/freeport.h"
#include "tests/support/patience.h"
#include "tests/support/tempdir.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Long enough for anything that must happen on a machine many times slower than a quiet one;
// the waits end as soon as what they wait for has happened.

class RMonitorServerTest : public RaceFixture
{
protected:
    void SetUp() override
    {
        RaceFixture::SetUp();
        SetSettingsStore(&m_store);
        port = FreeTcpPort();
        g_RMonitorTcpOn = 1;
        for (std::int32_t tx = 1; tx <= 3; ++tx)
            Assign(tx, 0, std::to_string(10 + tx), "First", "Last" + std::to_string(tx));
        race.m_strClass = "Junior";
        race.SetFlagState(FlagState::Green);
        engine.SetRMonitorSerialOutput(&serial);
        feed.SetOwner(&owner);
    }
    void TearDown() override
    {
        feed.StopRMonitorServer();
        g_RMonitorTcpOn = 0;
        g_RMonitorSerialOn = 0;
        engine.SetRMonitorSerialOutput(nullptr);
        SetSettingsStore(nullptr);
        RaceFixture::TearDown();
    }

    // Connects and lets the feed serve the client its opening burst: the feed has taken the
    // connection and listens for the next one. The clients already there may leave meanwhile,
    // so the connections taken are counted rather than the clients.
    bool Join(RMonitorClient &client, int receiveBuffer = 0)
    {
        const int before = established;
        if (!client.Connect(port, receiveBuffer))
            return false;
        return owner.PumpUntil([&] { return established > before && feed.IsListening(); },
                               kPatience);
    }

    void CrossAndSend(std::int32_t tx, double seconds)
    {
        Cross(tx, seconds);
        outputs.OnLastCrossing();
    }

    TempDir m_dir;
    CSettingsStore m_store{m_dir.File("settings.QSX")};
    int port = 0;
    CRMonitorSerialSender serial;
    CRMonitorFeed feed{race, engine};
    // What the main window does with each crossing handed to it.
    ViewerFeed viewers{race};
    CLapReceiverPort lapReceiver;
    CrossingOutputs outputs{race, engine, viewers, feed, lapReceiver};
    // The connections the feed has been told of and has handled.
    int established = 0;
    PumpedOwner owner{[this](const AppMessage &message) {
        if (message.message != WM_SOCKET_EVENT)
            return;
        feed.OnRMonitorSocketEvent(message.wParam, message.lParam);
        established += message.wParam == CSocketChannel::ConnectionEstablished;
    }};
};

const char *const kBurst = "$I $B $E $E $C $A $COMP $A $COMP $G $G $H $H";

} // namespace

TEST_F(RMonitorServerTest, EachNewClientGetsItsOwnOpeningBurstAndTheSerialLineToo)
{
    Cross(1, 10);
    Cross(2, 11);
    feed.RebuildQualifyingOrder();
    g_RMonitorSerialOn = 1;
    ASSERT_TRUE(feed.StartRMonitorServer(port));

    RMonitorClient first;
    ASSERT_TRUE(Join(first));
    auto records = first.ReadCount(13, kPatience);
    EXPECT_EQ(Tags(records), kBurst);
    for (const RMonitorRecord &record : records)
        EXPECT_TRUE(record.IsValid()) << record.line << ": " << record.error;
    EXPECT_EQ(serial.LineQueue().size(), 13u);

    RMonitorClient second;
    ASSERT_TRUE(Join(second));
    EXPECT_EQ(Tags(second.ReadCount(13, kPatience)), kBurst);
    EXPECT_TRUE(first.ReadFor(200ms).empty());
    EXPECT_TRUE(first.Pending().empty());
}

TEST_F(RMonitorServerTest, EveryClientFollowsEachCountedCrossing)
{
    ASSERT_TRUE(feed.StartRMonitorServer(port));
    std::array<RMonitorClient, 2> clients;
    for (RMonitorClient &client : clients) {
        ASSERT_TRUE(Join(client));
        ASSERT_EQ(client.ReadCount(5, kPatience).size(), 5u); // the burst of an empty session
    }
    for (int lap = 0; lap < 4; ++lap)
        for (std::int32_t tx = 1; tx <= 3; ++tx)
            CrossAndSend(tx, 10 + 60 * lap + tx);
    for (RMonitorClient &client : clients) {
        int passings = 0;
        int positions = 0;
        int places = 0;
        auto records = client.ReadUntil(
            [&](const RMonitorRecord &record) {
                passings += record.tag == "$J";
                positions += record.tag == "$G";
                places += record.tag == "$H";
                return passings == 12 && positions >= 12 && places >= 12;
            },
            kPatience);
        // Whatever else follows the last passing's positions.
        for (const RMonitorRecord &record : client.ReadFor(200ms))
            records.push_back(record);
        EXPECT_EQ(CountTag(records, "$A"), 3);
        EXPECT_EQ(CountTag(records, "$J"), 12);
        EXPECT_GE(CountTag(records, "$G"), 12);
        EXPECT_GE(CountTag(records, "$H"), 12);
        for (const RMonitorRecord &record : records)
            EXPECT_TRUE(record.IsValid()) << record.line;
    }
}

TEST_F(RMonitorServerTest, ATwentyFirstClientMakesTheOneThatTookLeastGiveWay)
{
    // Only the new client can make the idle one leave here, however long a busy machine takes
    // to connect the others.
    feed.SetClientStallLimit(std::chrono::hours(1));
    ASSERT_TRUE(feed.StartRMonitorServer(port));
    // Nineteen scoreboards that read, and one client that took nothing after its connect.
    std::vector<std::unique_ptr<RMonitorClient>> clients;
    for (int n = 0; n < CRMonitorFeed::kSlotCount - 1; ++n) {
        clients.push_back(std::make_unique<RMonitorClient>());
        ASSERT_TRUE(Join(*clients.back())) << "client " << n + 1;
    }
    RMonitorClient idle;
    ASSERT_TRUE(Join(idle, 2048));
    std::atomic<bool> reading{true};
    std::thread readers([&] {
        while (reading)
            for (auto &client : clients)
                client->Discard(1ms);
    });
    const std::string misc(200, 'm');
    for (int i = 0; i < 200; ++i) {
        feed.SendRMonitorCompetitor("7", 1, "Ann", "Lee", "N/A", 1, misc);
        owner.Pump();
        std::this_thread::sleep_for(2ms);
    }
    // Every slot is held, and still one listens; the workers have looked at their clients.
    EXPECT_EQ(feed.ClientCount(), CRMonitorFeed::kSlotCount);
    EXPECT_TRUE(feed.IsListening());
    std::this_thread::sleep_for(500ms);

    // The idle client is not read from before it is let go: that would be taking.
    RMonitorClient late;
    ASSERT_TRUE(Join(late));
    EXPECT_TRUE(idle.WaitClosed(kPatience));
    const auto burst = late.ReadCount(5, kPatience);
    ASSERT_FALSE(burst.empty());
    EXPECT_EQ(burst.front().tag, "$I");
    EXPECT_EQ(feed.ClientCount(), CRMonitorFeed::kSlotCount);
    EXPECT_TRUE(feed.IsListening());
    reading = false;
    readers.join();
    for (auto &client : clients)
        EXPECT_FALSE(client->IsClosedByServer());
}

TEST_F(RMonitorServerTest, ClientThatNeverReadsHoldsUpNeitherTheRaceNorTheOthers)
{
    ASSERT_TRUE(feed.StartRMonitorServer(port));
    RMonitorClient stalled;
    ASSERT_TRUE(Join(stalled, 2048));
    RMonitorClient reader;
    ASSERT_TRUE(Join(reader));

    constexpr int kLaps = 300;
    std::atomic<int> passings{0};
    std::atomic<int> invalid{0};
    std::thread reading([&] {
        reader.ReadUntil(
            [&](const RMonitorRecord &record) {
                invalid += !record.IsValid();
                passings += record.tag == "$J";
                return passings == 3 * kLaps;
            },
            60s);
    });
    for (int lap = 0; lap < kLaps; ++lap) {
        for (std::int32_t tx = 1; tx <= 3; ++tx)
            CrossAndSend(tx, 10 + 60.0 * lap + tx);
        owner.Pump();
    }
    reading.join();
    EXPECT_EQ(passings, 3 * kLaps);
    EXPECT_EQ(invalid, 0);
    EXPECT_EQ(Racer(3).m_countedLaps, static_cast<std::uint32_t>(kLaps));
}

TEST_F(RMonitorServerTest, ClientWhoseQueueOverflowsIsClosedAndItsSlotServesAgain)
{
    feed.SetClientQueueLimit(16 * 1024);
    // Only the overflow closes a client here, however long a busy machine takes.
    feed.SetClientStallLimit(std::chrono::hours(1));
    ASSERT_TRUE(feed.StartRMonitorServer(port));
    RMonitorClient stalled;
    ASSERT_TRUE(Join(stalled, 2048));
    RMonitorClient reader;
    ASSERT_TRUE(Join(reader));

    // The system's buffers take a few megabytes before the feed's own queue fills. The
    // sender waits for the client that reads, so that it never falls behind by more than a
    // few records (less than the queue takes, should the slot's worker not get its turn)
    // however busy the machine: only the stalled one can overflow.
    constexpr int kMostRecords = 200000;
    constexpr std::size_t kMostBehind = 8 * 1024;
    ASSERT_EQ(reader.ReadCount(5, kPatience).size(), 5u); // the opening burst
    const std::string misc(200, 'm');
    const auto sendPair = [&] { feed.SendRMonitorCompetitor("7", 1, "Ann", "Lee", "N/A", 1, misc); };
    sendPair();
    std::size_t pairBytes = 0;
    const auto pair = reader.ReadCount(2, kPatience);
    ASSERT_EQ(pair.size(), 2u);
    for (const RMonitorRecord &record : pair)
        pairBytes += record.line.size() + 2;
    // The sender waits for what the reader reads, told by the reader, not for time.
    std::mutex readMutex;
    std::condition_variable readMore;
    std::size_t readBytes = pairBytes;
    std::atomic<bool> flooding{true};
    std::thread reading([&] {
        while (flooding) {
            const std::size_t got = reader.DiscardSome(100ms);
            if (got == 0)
                continue;
            std::lock_guard lock(readMutex);
            readBytes += got;
            readMore.notify_all();
        }
    });
    int sent = 2;
    bool readerKeptUp = true;
    while (sent < kMostRecords && feed.ClientCount() == 2 && readerKeptUp) {
        sendPair();
        sent += 2;
        // Once too far ahead, the sender lets the reader catch up whole: a wait a few kilobytes
        // rather than one a pair.
        const std::size_t sentBytes = static_cast<std::size_t>(sent / 2) * pairBytes;
        std::unique_lock lock(readMutex);
        if (readBytes + kMostBehind < sentBytes)
            readerKeptUp = readMore.wait_for(lock, kPatience,
                                             [&] { return readBytes + pairBytes >= sentBytes; });
    }
    flooding = false;
    reading.join();
    EXPECT_TRUE(readerKeptUp);
    EXPECT_LT(sent, kMostRecords);
    EXPECT_EQ(feed.ClientCount(), 1);
    // The one that stopped reading is the one let go.
    EXPECT_TRUE(stalled.WaitClosed(kPatience));
    EXPECT_FALSE(reader.IsClosedByServer());
    EXPECT_TRUE(feed.IsListening());
    RMonitorClient next;
    EXPECT_TRUE(Join(next));
}

TEST_F(RMonitorServerTest, LongAndUnsafeTextsNeverRunRecordsTogether)
{
    race.m_assignments[0].m_misc = std::string(300, 'm');
    race.m_assignments[1].m_firstName = "Al \"Speedy\"";
    race.m_assignments[1].m_lastName = "Smith\r\n$J,\"x\"";
    Cross(1, 10);
    Cross(2, 11);
    feed.RebuildQualifyingOrder();
    ASSERT_TRUE(feed.StartRMonitorServer(port));
    RMonitorClient client;
    ASSERT_TRUE(Join(client));
    const auto records = client.ReadCount(13, kPatience);
    ASSERT_EQ(Tags(records), kBurst);
    // The one record past the limit is cut; every other record parses as its own.
    EXPECT_EQ(records[6].line.size(), kRMonitorTcpLineLimit - 2);
    EXPECT_FALSE(records[6].IsValid());
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i != 6) {
            EXPECT_TRUE(records[i].IsValid()) << records[i].line << ": " << records[i].error;
        }
    }
    EXPECT_EQ(records[7].Field(3), "Al 'Speedy'");
    EXPECT_EQ(records[7].Field(4), "Smith  $J 'x'");
}

TEST_F(RMonitorServerTest, PortInUseIsReportedAsAFailedStart)
{
    const int holder = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(holder, 4), 0);
    EXPECT_FALSE(feed.StartRMonitorServer(port));
    EXPECT_FALSE(feed.IsListening());
    ::close(holder);
}

TEST_F(RMonitorServerTest, StopClosesEveryClientAndTheServerStartsAgainOnItsPort)
{
    ASSERT_TRUE(feed.StartRMonitorServer(port));
    RMonitorClient client;
    ASSERT_TRUE(Join(client));
    feed.StopRMonitorServer();
    EXPECT_TRUE(client.WaitClosed(kPatience));
    EXPECT_EQ(feed.ClientCount(), 0);
    ASSERT_TRUE(feed.StartRMonitorServer(port));
    RMonitorClient again;
    EXPECT_TRUE(Join(again));
}

// Twenty clients that never read hold their slots only for as long as records wait for them;
// then the slots are free for a scoreboard that reads. Their queues are allowed far more than is
// ever sent to them, so only what they have not taken in time can let them go.
TEST_F(RMonitorServerTest, ClientsThatNeverReadGiveTheirSlotsBack)
{
    feed.SetClientStallLimit(500ms);
    feed.SetClientQueueLimit(std::size_t(1) << 30);
    ASSERT_TRUE(feed.StartRMonitorServer(port));
    // Each gets a slot; on a busy machine the first may already have given theirs back by the
    // time the last connects, their opening bursts untaken.
    std::array<RMonitorClient, CRMonitorFeed::kSlotCount> silent;
    for (RMonitorClient &client : silent)
        ASSERT_TRUE(Join(client, 2048));
    EXPECT_EQ(established, CRMonitorFeed::kSlotCount);

    // Records at a brisk race rate until every silent client is gone.
    const std::string misc(100, 'm');
    const auto giveUp = std::chrono::steady_clock::now() + kPatience;
    while (feed.ClientCount() > 0 && std::chrono::steady_clock::now() < giveUp) {
        feed.SendRMonitorCompetitor("7", 1, "Ann", "Lee", "N/A", 1, misc);
        owner.Pump();
        std::this_thread::sleep_for(2ms);
    }
    ASSERT_TRUE(owner.PumpUntil([&] { return feed.ClientCount() == 0 && feed.IsListening(); },
                                kPatience));
    for (RMonitorClient &client : silent)
        EXPECT_TRUE(client.WaitClosed(kPatience));
    // A scoreboard that reads is served again, from the start of its burst.
    RMonitorClient scoreboard;
    ASSERT_TRUE(Join(scoreboard));
    const auto records = scoreboard.ReadCount(1, kPatience);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.front().tag, "$I");
}
