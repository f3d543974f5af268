// The decoder link under the faults of a race meeting: a decoder that goes silent, a cable
// pulled between two network namespaces, a host that never answers the connection, a data
// folder that cannot be written, and the link opened and closed a thousand times.

#include "tests/links/protocolfixture.h"

#include "links/decoderconnect.h"
#include "links/zarnprotocol.h"
#include "platform/files.h"
#include "platform/namedsync.h"
#include "platform/sockets.h"
#include "tests/peers/unansweringhost.h"
#include "tests/peers/zarndecoderpeer.h"
#include "tests/support/netnamespaces.h"
#include "tests/support/residentmemory.h"
#include "tests/support/sanitizers.h"

#include <cerrno>
#include <chrono>
#include <thread>

namespace {

using Kind = DecoderPeerChannel::Kind;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

ZarnCrossing Crossing(std::uint32_t sequence, std::uint32_t tx)
{
    ZarnCrossing crossing;
    crossing.sequence = sequence;
    crossing.txId = tx;
    crossing.hits = 30;
    crossing.seconds = 760000000 + sequence;
    return crossing;
}

class DecoderFaults : public ProtocolFixture
{
protected:
    // In demo mode the endpoint is not used.
    DecoderEndpoint m_endpoint;

    void UseTcpDecoder(const std::string &address, int port)
    {
        m_endpoint = {.tcp = true, .address = address, .port = port};
        link.m_decoderType = DecoderZarn;
    }

    // The Timing page's one-second poll, faster, for the time given.
    void PollFor(std::chrono::milliseconds span)
    {
        const auto end = Clock::now() + span;
        while (Clock::now() < end && window.Count(WM_DECODER_LINK_LOST) == 0) {
            link.PollDecoder();
            std::this_thread::sleep_for(250ms);
        }
    }
};

} // namespace

TEST_F(DecoderFaults, DecoderThatStopsAnsweringIsReportedOnceAndTheLinkReconnects)
{
    ZarnDecoderPeer decoder(Kind::Tcp, false);
    decoder.AnswerStatusWith(ZarnDecoderPeer::StatusPayload(0x2A1, 1, false, "07", "", ""));
    link.m_headerExtLen = 0;
    UseTcpDecoder("127.0.0.1", decoder.Channel().TcpPort());
    link.m_headerExtLen = 0;
    ConnectDecoder(link, m_endpoint);
    decoder.SendCrossing(Crossing(11, 4001));
    ASSERT_TRUE(WaitForLogged(1));

    // Answered polls keep the link, however long.
    PollFor(6s);
    EXPECT_EQ(window.Count(WM_DECODER_LINK_LOST), 0);

    // The decoder stays connected but answers nothing any more: the link gives up after five
    // seconds of silence, not before, and not never (twenty would be never).
    decoder.AnswerStatusWith("");
    const auto silentFrom = Clock::now();
    PollFor(kPatience);
    ASSERT_EQ(window.Count(WM_DECODER_LINK_LOST), 1);
    EXPECT_GE(Clock::now() - silentFrom, 4s);
    EXPECT_LT(Clock::now() - silentFrom, 20s);
    EXPECT_EQ(window.Entries().back().wParam, 1u);
    EXPECT_FALSE(link.IsOpen());
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(window.Count(WM_DECODER_LINK_LOST), 1);
    EXPECT_TRUE(boxes.Texts().empty());
    // Nothing of the session is touched.
    EXPECT_EQ(Logged().size(), 1u);

    decoder.AnswerStatusWith(ZarnDecoderPeer::StatusPayload(0x2A1, 1, false, "07", "", ""));
    ConnectDecoder(link, m_endpoint);
    ASSERT_TRUE(WaitUntil([&] { return link.m_socket.IsOpen(); }));
    decoder.SendCrossing(Crossing(12, 4002));
    EXPECT_TRUE(WaitForLogged(2));
}

TEST_F(DecoderFaults, ConnectToAHostThatNeverAnswersKeepsTheWindowFreeAndTellsOnce)
{
    UnansweringHost host;
    link.SetConnectTimeout(1500ms);
    UseTcpDecoder("127.0.0.1", host.port);

    // The window's calls come back while the attempt still runs, before it gives up and says
    // so: a call that waited for the connection would only come back after the box.
    const auto start = Clock::now();
    ConnectDecoder(link, m_endpoint);
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_TRUE(link.IsOpen());
    // Requests while the connection is being made go nowhere and wait for nothing.
    link.PollDecoder();
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_TRUE(link.IsOpen());

    ASSERT_TRUE(WaitUntil([&] { return !boxes.Texts().empty(); }));
    EXPECT_GE(Clock::now() - start, 1400ms);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(boxes.Texts(),
              std::vector<std::string>{CDecoderLink::ConnectFailedText("127.0.0.1", host.port)});
    // The link goes on trying, and the status can say so.
    EXPECT_TRUE(link.IsOpen());
    EXPECT_TRUE(link.IsReaderRunning());
    EXPECT_TRUE(link.IsRetrying());
    EXPECT_EQ(window.Count(WM_DECODER_STATUS), 1);
    EXPECT_EQ(window.Count(WM_DECODER_LINK_LOST), 0);
    EXPECT_EQ(window.Count(WM_DECODER_NOT_FOUND), 0);
    link.Close();
    EXPECT_FALSE(link.IsRetrying());
    EXPECT_FALSE(link.IsReaderRunning());
}

// A club that switches the decoder on after the laptop: the link tells the operator once that
// it cannot connect, tries again every few seconds without a word, and times with the decoder
// as soon as it answers. So it does when told to connect again after the decoder was lost, this
// time without a box at all.
TEST_F(DecoderFaults, ADecoderSwitchedOnLaterIsFoundWithoutAnotherBox)
{
    const int port = DecoderPeerChannel::FreeTcpPort();
    UseTcpDecoder("127.0.0.1", port);
    link.m_headerExtLen = 0;
    ConnectDecoder(link, m_endpoint);
    ASSERT_TRUE(WaitUntil([&] { return window.Count(WM_DECODER_STATUS) == 1; }));
    EXPECT_TRUE(link.IsRetrying());
    ASSERT_TRUE(WaitUntil([&] { return !boxes.Texts().empty(); }));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{CDecoderLink::ConnectFailedText("127.0.0.1", port)});

    {
        ZarnDecoderPeer decoder(Kind::Tcp, false, "127.0.0.1", port);
        decoder.AnswerStatusWith(ZarnDecoderPeer::StatusPayload(0x2A1, 1, false, "07", "", ""));
        ASSERT_TRUE(decoder.Channel().WaitForConnectionAfter(0));
        decoder.SendCrossing(Crossing(21, 4001));
        ASSERT_TRUE(WaitForLogged(1));
        EXPECT_FALSE(link.IsRetrying());
        EXPECT_GE(window.Count(WM_DECODER_STATUS), 2) << "the status is shown again once found";
        EXPECT_EQ(boxes.Texts().size(), 1u);
    }
    // The decoder goes away: the link is lost (the session tells the operator), then told to
    // connect again, it tries without a box until the decoder is back on the same port.
    ASSERT_TRUE(WaitUntil([&] { return window.Count(WM_DECODER_LINK_LOST) == 1; }));
    EXPECT_FALSE(link.IsOpen());
    ASSERT_EQ(link.ReconnectTcp(), 0);
    EXPECT_TRUE(link.IsRetrying());
    EXPECT_TRUE(link.IsOpen());
    EXPECT_EQ(link.ReconnectTcp(), -1) << "once is enough";
    ZarnDecoderPeer decoder(Kind::Tcp, false, "127.0.0.1", port);
    decoder.AnswerStatusWith(ZarnDecoderPeer::StatusPayload(0x2A1, 1, false, "07", "", ""));
    ASSERT_TRUE(decoder.Channel().WaitForConnectionAfter(0));
    decoder.SendCrossing(Crossing(22, 4001));
    ASSERT_TRUE(WaitForLogged(2));
    EXPECT_FALSE(link.IsRetrying());
    EXPECT_EQ(boxes.Texts().size(), 1u);
}

// The attempt would wait a minute; the close ends it, and the reader with it, rather than
// leaving the reader to wait on behind it.
TEST_F(DecoderFaults, CloseWhileConnectingEndsTheAttemptQuietly)
{
    UnansweringHost host;
    link.SetConnectTimeout(60s);
    UseTcpDecoder("127.0.0.1", host.port);
    const int threadsBefore = ThreadCount();
    ConnectDecoder(link, m_endpoint);
    ASSERT_EQ(ThreadCount(), threadsBefore + 1);
    std::this_thread::sleep_for(100ms);
    link.Close();
    EXPECT_FALSE(link.IsOpen());
    EXPECT_FALSE(link.IsReaderRunning());
    EXPECT_EQ(SettledThreadCount(threadsBefore), threadsBefore);
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(DecoderFaults, SequenceFileThatCannotBeWrittenIsWrittenWithTheNextCrossing)
{
    ZarnDecoderPeer decoder(Kind::Tcp, false);
    link.m_headerExtLen = 0;
    const std::string dataRoot = g_WorkingDir;
    // The data folder is not there for the session's first crossing.
    g_WorkingDir = dataRoot + "/not-yet";
    ASSERT_TRUE(link.OpenChannel(1, decoder.Channel().TcpPort(), "127.0.0.1", ""));
    ASSERT_EQ(link.StartReader(), 0);
    decoder.SendCrossing(Crossing(501, 4001));
    ASSERT_TRUE(WaitForLogged(1));
    ASSERT_TRUE(WaitUntil([&] { return boxes.Texts().size() == 1; }));

    ASSERT_EQ(MakeFolder(g_WorkingDir), 0);
    decoder.SendCrossing(Crossing(502, 4002));
    ASSERT_TRUE(WaitForLogged(2));
    EXPECT_EQ(ReadFileBytes(g_WorkingDir + "/CurSeqNum.DAT"), "501");
    EXPECT_EQ(boxes.Texts().size(), 1u);
    link.Close();
    g_WorkingDir = dataRoot;
}

TEST_F(DecoderFaults, ThousandOpensAndClosesLeaveNothingBehind)
{
    g_DemoMode = 1;
    // The first rounds make what is made once (thread stacks, the demo's racers).
    for (int i = 0; i < 20; ++i) {
        ConnectDecoder(link, m_endpoint);
        link.Close();
    }
    const int threadsBefore = ThreadCount();
    const std::size_t eventsBefore = NamedEventCount();
    const std::size_t memoryBefore = ResidentBytes();
    const auto start = Clock::now();
    for (int i = 0; i < 1000 && Clock::now() - start < 60s; ++i) {
        ConnectDecoder(link, m_endpoint);
        ASSERT_TRUE(link.IsReaderRunning()) << i;
        link.Close();
    }
    EXPECT_EQ(SettledThreadCount(threadsBefore), threadsBefore);
    EXPECT_EQ(NamedEventCount(), eventsBefore);
    // Half a kilobyte a round would be 500 KB.
    if (!kUnderAddressSanitizer) {
        EXPECT_LT(ResidentBytes(), memoryBefore + 200 * 1024);
    }
    EXPECT_TRUE(boxes.Texts().empty());
}

// Two private networks joined by a cable: the timing desk's and the decoder's.
class PulledCable : public DecoderFaults
{
protected:
    void SetUp() override
    {
        if (!spaces.Unavailable().empty())
            GTEST_SKIP() << "Network namespaces are not allowed here, so no cable can be "
                            "pulled between the desk and a decoder: "
                         << spaces.Unavailable();
        desk = spaces.Add();
        track = spaces.Add();
        ASSERT_FALSE(desk.empty());
        ASSERT_FALSE(track.empty());
        ASSERT_TRUE(spaces.Connect(desk, "10.78.1.1/24", track, "10.78.1.2/24"));
    }

    NetNamespaces spaces;
    std::string desk;
    std::string track;
};

TEST_F(PulledCable, IsReportedByTheLinksOwnKeepAliveAndTheDecoderIsReachedAgain)
{
    std::unique_ptr<ZarnDecoderPeer> decoder;
    ASSERT_TRUE(NetNamespaces::RunIn(track, [&] {
        decoder = std::make_unique<ZarnDecoderPeer>(Kind::Tcp, false, "10.78.1.2");
    }));
    decoder->AnswerStatusWith(ZarnDecoderPeer::StatusPayload(0x2A1, 1, false, "07", "", ""));
    UseTcpDecoder("10.78.1.2", decoder->Channel().TcpPort());
    link.m_headerExtLen = 0;
    // The reader is made inside the desk's network, and with it the connection.
    ASSERT_TRUE(NetNamespaces::RunIn(desk, [&] { ConnectDecoder(link, m_endpoint); }));
    decoder->SendCrossing(Crossing(21, 4001));
    ASSERT_TRUE(WaitForLogged(1));

    // A decoder type that is asked nothing: only the connection itself can tell.
    // The system's own keep-alive would take two hours to tell; the link's tells within about
    // eleven seconds of the system's time, however busy the machine.
    ASSERT_TRUE(spaces.SetLinkUp(track, false));
    ASSERT_TRUE(window.WaitFor(WM_DECODER_LINK_LOST, 1, 60s));
    EXPECT_FALSE(link.IsOpen());
    EXPECT_EQ(Logged().size(), 1u);

    ASSERT_TRUE(spaces.SetLinkUp(track, true));
    // The cable is back once both ends see the carrier, which a busy machine can take its time
    // over: a connection the track's host refuses on a port nothing listens on tells, without
    // disturbing the decoder's own.
    const auto unused = static_cast<std::uint16_t>(decoder->Channel().TcpPort() + 1);
    ASSERT_TRUE(WaitUntil([&] {
        bool refused = false;
        NetNamespaces::RunIn(desk, [&] {
            const SocketHandle probe = CreateSocket(AF_INET, SOCK_STREAM);
            refused = ConnectSocket(probe, ntohl(inet_addr("10.78.1.2")), unused, 500) != 0 &&
                      errno == ECONNREFUSED;
            CloseSocket(probe);
        });
        return refused;
    }));
    ASSERT_TRUE(NetNamespaces::RunIn(desk, [&] { ConnectDecoder(link, m_endpoint); }));
    ASSERT_TRUE(WaitUntil([&] { return link.m_socket.IsOpen(); }));
    decoder->SendCrossing(Crossing(22, 4002));
    EXPECT_TRUE(WaitForLogged(2));
    EXPECT_EQ(window.Count(WM_DECODER_LINK_LOST), 1);
    EXPECT_TRUE(boxes.Texts().empty());
    link.Close();
}
