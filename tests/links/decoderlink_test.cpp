// The decoder link's channel and reader thread: opening, closing, dispatch, a lost connection,
// and a reader that is busy when the link closes.

#include "tests/links/linkfixture.h"

#include "links/decoderconnect.h"
#include "links/socketchannel.h"
#include "tests/support/patience.h"
#include "tests/support/ptypair.h"
#include "tests/support/residentmemory.h"

#include <chrono>
#include <future>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;


std::chrono::milliseconds Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
}

// A decoder on TCP: listens on this machine and takes the link's one connection.
class TcpDecoder
{
public:
    TcpDecoder()
    {
        m_server.SetOwner(&m_events);
        m_server.SetServerMode(1);
        EXPECT_TRUE(m_server.Listen("0", kFamilyIPv4, kSocketStream, 0));
        SocketAddress local;
        EXPECT_TRUE(m_server.GetSockName(local));
        port = local.HostPort();
        EXPECT_TRUE(m_server.StartWorker());
    }
    void Send(const std::string &bytes)
    {
        ASSERT_TRUE(m_events.WaitFor(WM_SOCKET_EVENT, 1, kPatience));
        m_server.Send(bytes.data(), static_cast<int>(bytes.size()), 1000);
    }
    // The cable is pulled.
    void Drop() { m_server.StopWorker(); }
    int port = 0;

private:
    MessageRecorder m_events;
    CSocketSession m_server;
};

// Collects what the reader reads, pass by pass.
struct ByteLog
{
    void Add(char byte)
    {
        std::lock_guard lock(mutex);
        bytes += byte;
    }
    std::string Bytes()
    {
        std::lock_guard lock(mutex);
        return bytes;
    }
    bool WaitFor(const std::string &wanted, std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (Bytes() != wanted && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        return Bytes() == wanted;
    }
    std::mutex mutex;
    std::string bytes;
};

StandInProtocol::Pass ReadAll(ByteLog &log)
{
    return [&log](CDecoderLink &link) {
        char byte = 0;
        while (link.ReadByte(&byte) == 1)
            log.Add(byte);
    };
}

} // namespace

using DecoderLink = LinkFixture;

TEST_F(DecoderLink, ReaderStartsOnAChannelOrInDemoModeOnly)
{
    EXPECT_EQ(link.StartReader(), -1);
    EXPECT_FALSE(link.IsReaderRunning());

    engine.m_decoderSerial = 5;
    link.m_crcErrors = 3;
    g_DemoMode = 1;
    EXPECT_EQ(link.StartReader(), 0);
    EXPECT_TRUE(link.IsReaderRunning());
    EXPECT_EQ(engine.m_decoderSerial.load(), 0);
    EXPECT_EQ(link.m_crcErrors.load(), 0);

    // A second start changes nothing.
    link.m_crcErrors = 3;
    EXPECT_EQ(link.StartReader(), -1);
    EXPECT_EQ(link.m_crcErrors.load(), 3);

    link.Close();
    EXPECT_FALSE(link.IsReaderRunning());
    EXPECT_FALSE(link.IsOpen());
}

TEST_F(DecoderLink, ReaderDispatchesByDecoderTypeAndIdlesOnOthers)
{
    StandInProtocol *protocols[kDecoderTypeCount];
    for (int type = 0; type < kDecoderTypeCount; ++type)
        protocols[type] = &StandIn(type);
    TcpDecoder decoder;
    ASSERT_TRUE(link.OpenChannel(1, decoder.port, "127.0.0.1", ""));

    link.m_decoderType = DecoderT2;
    ASSERT_EQ(link.StartReader(), 0);
    ASSERT_TRUE(WaitUntil([&] { return protocols[DecoderT2]->passes.load() > 0; }));
    link.Close();
    for (int type = 0; type < kDecoderTypeCount; ++type)
        EXPECT_EQ(protocols[type]->passes.load() > 0, type == DecoderT2) << type;

    const int passesBefore = protocols[DecoderT2]->passes.load();
    link.m_decoderType = 7;
    TcpDecoder another;
    ASSERT_TRUE(link.OpenChannel(1, another.port, "127.0.0.1", ""));
    ASSERT_EQ(link.StartReader(), 0);
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(link.IsReaderRunning());
    link.Close();
    EXPECT_EQ(protocols[DecoderT2]->passes.load(), passesBefore);
}

TEST_F(DecoderLink, TcpDecoderThatDropsTheLinkIsReportedOnce)
{
    ByteLog log;
    StandIn(DecoderZarn, ReadAll(log));
    TcpDecoder decoder;
    ASSERT_TRUE(link.OpenChannel(1, decoder.port, "127.0.0.1", ""));
    EXPECT_EQ(link.m_channel.load(), 1);
    const int threadsBefore = ThreadCount();
    ASSERT_EQ(link.StartReader(), 0);
    decoder.Send("AB");
    EXPECT_TRUE(log.WaitFor("AB", kPatience));

    decoder.Drop();
    ASSERT_TRUE(window.WaitFor(WM_DECODER_LINK_LOST, 1, kPatience));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(window.Count(WM_DECODER_LINK_LOST), 1);
    const auto lost = window.Entries();
    EXPECT_EQ(lost.back().wParam, 1u);
    EXPECT_EQ(lost.back().lParam, 0);
    EXPECT_FALSE(link.IsOpen());
    EXPECT_FALSE(link.IsReaderRunning());
    EXPECT_EQ(link.Write("x", 1), 0);
    // The reader has ended by itself (and the decoder's own worker with the cable), so that
    // the window's close has none to wait for.
    EXPECT_EQ(SettledThreadCount(threadsBefore - 1), threadsBefore - 1);

    link.Close();
    EXPECT_EQ(window.Count(WM_DECODER_LINK_LOST), 1);
}

TEST_F(DecoderLink, CloseOnTheReaderThreadReturnsAtOnce)
{
    std::promise<std::chrono::milliseconds> closing;
    bool closed = false;
    StandIn(DecoderZarn, [&](CDecoderLink &self) {
        if (closed)
            return;
        closed = true;
        const auto start = std::chrono::steady_clock::now();
        self.Close();
        closing.set_value(Since(start));
    });
    TcpDecoder decoder;
    ASSERT_TRUE(link.OpenChannel(1, decoder.port, "127.0.0.1", ""));
    ASSERT_EQ(link.StartReader(), 0);

    // A close that waited for the reader, here for itself, would give up only after three
    // seconds.
    auto took = closing.get_future();
    ASSERT_EQ(took.wait_for(kPatience), std::future_status::ready);
    EXPECT_LT(took.get(), 3s);
    EXPECT_FALSE(link.IsReaderRunning());
    EXPECT_FALSE(link.IsOpen());
    // The reader ended by itself and is let go by the next start.
    g_DemoMode = 1;
    EXPECT_EQ(link.StartReader(), 0);
}

TEST_F(DecoderLink, CloseReleasesAReaderWaitingOnTheMainWindow)
{
    window.HoldReplies(true);
    g_DemoMode = 1;
    race.SetFlagState(FlagState::PreStart);
    link.StartTiming(true);
    const int threadsBefore = ThreadCount();
    ASSERT_EQ(link.StartReader(), 0);
    // The first pre-start crossing is sent to the main window, which does not answer.
    ASSERT_TRUE(window.WaitFor(WM_LAST_CROSSING, 1, kPatience));

    // The close ends the reader's wait, and the reader with it, while the window still does
    // not answer; a close that gave up on the reader would leave it waiting.
    link.Close();
    EXPECT_FALSE(link.IsReaderRunning());
    EXPECT_EQ(SettledThreadCount(threadsBefore), threadsBefore);
    window.HoldReplies(false);
}

TEST_F(DecoderLink, CloseWithoutAReaderOnlyClosesTheChannel)
{
    TcpDecoder decoder;
    ASSERT_TRUE(link.OpenChannel(1, decoder.port, "127.0.0.1", ""));
    EXPECT_TRUE(link.IsOpen());
    link.Close();
    EXPECT_FALSE(link.IsOpen());
    EXPECT_FALSE(link.m_socket.IsOpen());
    EXPECT_TRUE(window.Entries().empty());
}

TEST_F(DecoderLink, TcpOpenFailsQuietly)
{
    EXPECT_FALSE(link.OpenChannel(1, 10001, "no-such-decoder.invalid", ""));
    CSocketChannel closed;
    ASSERT_TRUE(closed.Listen("0", kFamilyIPv4, kSocketStream, 0));
    SocketAddress local;
    ASSERT_TRUE(closed.GetSockName(local));
    closed.Close();
    EXPECT_FALSE(link.OpenChannel(1, local.HostPort(), "127.0.0.1", ""));
    EXPECT_FALSE(link.IsOpen());
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_TRUE(window.Entries().empty());
}

TEST_F(DecoderLink, SerialDecoderReadsWritesAndGoesQuietWhenUnplugged)
{
    PtyPair device;
    WriteSettingString(kSettingsRoot, "SerialPorts", "COM4", device.SlavePath());
    ByteLog log;
    StandIn(DecoderT1, ReadAll(log));
    link.m_decoderType = DecoderT1;
    ASSERT_TRUE(link.OpenChannel(0, 4, "", ""));
    EXPECT_EQ(link.m_channel.load(), 0);
    ASSERT_EQ(link.StartReader(), 0);

    device.Write(std::string("\x01\xFF\r\n", 4));
    EXPECT_TRUE(log.WaitFor(std::string("\x01\xFF\r\n", 4), kPatience));
    EXPECT_EQ(link.Write("Q", 1), 0);
    EXPECT_EQ(device.Read(1, 30000), "Q");

    device.CloseMaster();
    std::this_thread::sleep_for(100ms);
    char byte = 0;
    EXPECT_EQ(link.ReadByte(&byte), 0);
    EXPECT_EQ(link.Write("Q", 1), 0);
    EXPECT_TRUE(window.Entries().empty());
    EXPECT_TRUE(link.IsReaderRunning());
}

TEST_F(DecoderLink, SerialPortThatCannotOpenIsReported)
{
    WriteSettingString(kSettingsRoot, "SerialPorts", "COM9", m_dir.File("no-such-port"));
    EXPECT_FALSE(link.OpenChannel(0, 9, "", ""));
    EXPECT_FALSE(link.IsOpen());
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Cannot Open Serial Port to System"});

    // Connecting the bus decoder on that port tells the main window it is not there.
    DecoderEndpoint port9;
    port9.comPort = 9;
    link.m_decoderType = DecoderHxa;
    g_TicksPerSecond = TicksPerSecondFor(DecoderHxa);
    ConnectDecoder(link, port9);
    EXPECT_EQ(window.Count(WM_DECODER_NOT_FOUND), 1);
    EXPECT_EQ(boxes.Texts().size(), 2u);

    // For the other decoder types only the serial line's own message tells of it.
    link.m_decoderType = DecoderZarn;
    ConnectDecoder(link, port9);
    EXPECT_EQ(window.Count(WM_DECODER_NOT_FOUND), 1);
    EXPECT_EQ(boxes.Texts().size(), 3u);
    EXPECT_FALSE(link.IsReaderRunning());
}

TEST_F(DecoderLink, StatusTextsAreReadTogether)
{
    {
        std::lock_guard lock(g_DecoderStatusLock);
        link.m_strClock = "10:01:02 May 04, 2024";
        link.m_strId = "12345";
        link.m_strVersion = "2.1 (GPS Sync)";
    }
    std::string clock, id, version;
    link.GetStatusTexts(clock, id, version);
    EXPECT_EQ(clock, "10:01:02 May 04, 2024");
    EXPECT_EQ(id, "12345");
    EXPECT_EQ(version, "2.1 (GPS Sync)");
}

TEST_F(DecoderLink, HundredOpensAndClosesWhileTheDemoRunsLeaveNoThread)
{
    g_DemoMode = 1;
    link.StartTiming(false);
    const int threadsBefore = ThreadCount();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 100; ++i) {
        ConnectDecoder(link, {});
        ASSERT_TRUE(link.IsReaderRunning()) << i;
        std::this_thread::sleep_for(std::chrono::milliseconds(i % 7 * 5));
        link.Close();
        ASSERT_FALSE(link.IsReaderRunning()) << i;
    }
    // A close that gave up on its reader each time would take three seconds a round.
    EXPECT_LT(Since(start), 60s);
    EXPECT_EQ(SettledThreadCount(threadsBefore), threadsBefore);
    EXPECT_GT(window.Count(WM_DECODER_PASSINGS), 0);
    EXPECT_TRUE(boxes.Texts().empty());
}

// What the window asks of the decoder (the status poll each second, the recovery's range
// request, the bus decoder's stop) is written by the link's reader, never by the window.
TEST_F(DecoderLink, WhatTheWindowAsksOfTheDecoderIsWrittenByTheReader)
{
    struct Case
    {
        int type;
        std::function<void()> ask;
        std::function<int(StandInProtocol &)> done;
    };
    const std::vector<Case> cases = {
        {DecoderZarn, [&] { link.PollDecoder(); }, [](StandInProtocol &p) { return p.polls.load(); }},
        {DecoderZarn, [&] { link.RequestZarnRange(); },
         [](StandInProtocol &p) { return p.rangeRequests.load(); }},
        {DecoderHxa, [&] { link.StopTiming(); }, [](StandInProtocol &p) { return p.stops.load(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        std::mutex readerMutex;
        std::thread::id reader;
        StandInProtocol &protocol = StandIn(c.type, [&](CDecoderLink &) {
            std::lock_guard lock(readerMutex);
            reader = std::this_thread::get_id();
        });
        TcpDecoder decoder;
        ASSERT_TRUE(link.OpenChannel(1, decoder.port, "127.0.0.1", ""));
        link.m_decoderType = c.type;
        ASSERT_EQ(link.StartReader(), 0);
        ASSERT_TRUE(WaitUntil([&] { return protocol.passes.load() > 0; }));
        c.ask();
        ASSERT_TRUE(WaitUntil([&] { return c.done(protocol) == 1; }));
        const std::vector<std::thread::id> writers = protocol.Writers();
        ASSERT_EQ(writers.size(), 1u);
        {
            std::lock_guard lock(readerMutex);
            EXPECT_EQ(writers[0], reader);
        }
        EXPECT_NE(writers[0], std::this_thread::get_id());
        link.Close();
    }
}
