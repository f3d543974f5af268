// Each decoder protocol end to end: a fake decoder on a pseudo-terminal or on TCP over
// loopback, the decoder link's reader thread, and what reaches the race engine and the status
// texts.

#include "tests/links/protocolfixture.h"

#include "links/zarnprotocol.h"
#include "tests/peers/tdecoderpeer.h"
#include "tests/peers/zarndecoderpeer.h"

#include <fcntl.h>
#include <thread>
#include <tuple>
#include <unistd.h>

namespace {

using Kind = DecoderPeerChannel::Kind;
using namespace std::chrono_literals;

std::string KindName(Kind kind)
{
    return kind == Kind::Serial ? "Serial" : "Tcp";
}

class EndToEnd : public ProtocolFixture
{
protected:
    void Connect(DecoderPeerChannel &channel, int decoderType)
    {
        link.m_decoderType = decoderType;
        if (channel.GetKind() == Kind::Serial) {
            WriteSettingString(kSettingsRoot, "SerialPorts", "COM7", channel.SerialPath());
            ASSERT_TRUE(link.OpenChannel(0, 7, "", ""));
        } else {
            ASSERT_TRUE(link.OpenChannel(1, channel.TcpPort(), "127.0.0.1", ""));
        }
        ASSERT_EQ(link.StartReader(), 0);
    }

    // These decoders are sent nothing, not even by the one-second poll.
    void ExpectNothingAskedOnPoll(const TDecoderPeer &decoder)
    {
        link.PollDecoder();
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(decoder.UnexpectedBytes(), 0);
    }

    bool WaitForText(int which, const std::string &text)
    {
        return WaitUntil([&] { return StatusText(which) == text; });
    }
};

class ZarnEndToEnd : public EndToEnd, public ::testing::WithParamInterface<std::tuple<Kind, bool>>
{
};

// A decoder that stored crossings 1001 to 1020 before the program stopped, whose recovery file
// held everything before 1015.
class ZarnRecovery : public EndToEnd, public ::testing::WithParamInterface<Kind>
{
protected:
    static ZarnCrossing Stored(std::uint32_t sequence)
    {
        ZarnCrossing made;
        made.sequence = sequence;
        made.txId = 8000 + sequence % 5;
        made.hits = 30;
        made.seconds = 760000000 + sequence;
        return made;
    }

    // Connects after the restart and recovers from 1015; true once the recovery has ended.
    bool RecoverFromTheRestart(ZarnDecoderPeer &decoder)
    {
        for (std::uint32_t sequence = 1001; sequence <= 1020; ++sequence)
            decoder.Store({Stored(sequence)});
        WriteFileBytes(m_dir.File("CurSeqNum.DAT"), "1001");
        Connect(decoder.Channel(), DecoderZarn);
        if (!window.WaitFor(WM_DECODER_HAS_DATA, 1, kPatience))
            return false;
        race.m_nextSeq = 1015;
        link.StartRecovery();
        return WaitUntil([&] { return engine.m_bRecovering.load() == 0; });
    }

    std::vector<std::uint32_t> LoggedSequences()
    {
        std::vector<std::uint32_t> sequences;
        for (const CrossingRecord &logged : Logged())
            sequences.push_back(logged.m_seq);
        return sequences;
    }
};

class TEndToEnd : public EndToEnd, public ::testing::WithParamInterface<Kind>
{
};

bool HasRequest(const std::vector<ZarnDecoderPeer::Request> &requests, std::uint16_t id,
                std::size_t count = 1)
{
    std::size_t found = 0;
    for (const auto &request : requests)
        found += request.id == id ? 1 : 0;
    return found >= count;
}

// The sequence numbers of the stored crossings asked for, in the order asked.
std::vector<std::uint32_t> ResendsAsked(const std::vector<ZarnDecoderPeer::Request> &requests)
{
    std::vector<std::uint32_t> asked;
    for (const auto &request : requests) {
        if (request.id != ZarnProtocol::kResendRequest || request.payload.size() != 4)
            continue;
        std::uint32_t sequence = 0;
        for (int i = 3; i >= 0; --i)
            sequence = sequence << 8 | static_cast<std::uint8_t>(request.payload[i]);
        asked.push_back(sequence);
    }
    return asked;
}

} // namespace

TEST_P(ZarnEndToEnd, CrossingsStatusAndRequestsGoBothWays)
{
    const auto [kind, extension] = GetParam();
    link.m_headerExtLen = extension ? 6 : 0;
    ZarnDecoderPeer decoder(kind, extension);
    decoder.AnswerStatusWith(ZarnDecoderPeer::StatusPayload(0x2A1, 1, true, "09", "", ""));
    Connect(decoder.Channel(), DecoderZarn);

    // The first pass asks for the status, which the decoder answers.
    EXPECT_TRUE(WaitForText(2, "0002A1(Sat: 09)"));
    EXPECT_TRUE(HasRequest(decoder.Requests(), ZarnProtocol::kStatusRequest));

    decoder.SendFrame(1, ZarnDecoderPeer::InfoPayload("ZARN-7", "3.1F", "", "", extension));
    EXPECT_TRUE(WaitForText(1, "ZARN-7"));
    // A version with "F" takes the status variant in the one-second poll.
    link.PollDecoder();
    EXPECT_TRUE(decoder.WaitForRequest(
        [](const auto &requests) { return HasRequest(requests, ZarnProtocol::kStatusVariantRequest); },
        30000));

    ZarnCrossing crossing;
    crossing.sequence = 501;
    crossing.txId = 7001;
    crossing.hits = 25;
    crossing.seconds = 750000000;
    crossing.fraction = 0x8000;
    crossing.loop = 2;
    crossing.power = 99;
    crossing.lowBattery = true;
    crossing.offsetSeconds = 2;
    crossing.offsetFraction = 0x100;
    decoder.SendCrossing(crossing);
    ASSERT_TRUE(WaitForLogged(1));
    const CrossingRecord logged = Logged()[0];
    EXPECT_EQ(logged.m_seq, 501u);
    EXPECT_EQ(logged.m_txId, 7001);
    EXPECT_EQ(logged.m_time, Ticks(750000002, 0x8100));
    EXPECT_EQ(logged.m_hits, 25);
    EXPECT_EQ(logged.m_power, 99);
    EXPECT_EQ(logged.m_loop, 2);
    EXPECT_EQ(logged.m_bBattery, 1);
    EXPECT_EQ(decoder.BrokenFrames(), 0);
}

INSTANTIATE_TEST_SUITE_P(Channels, ZarnEndToEnd,
                         ::testing::Combine(::testing::Values(Kind::Serial, Kind::Tcp),
                                            ::testing::Bool()),
                         [](const auto &info) {
                             return KindName(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) ? "WithExtension" : "");
                         });

TEST_P(ZarnRecovery, StoredCrossingsAreFetchedInOrderAfterARestart)
{
    ZarnDecoderPeer decoder(GetParam(), true);
    ASSERT_TRUE(RecoverFromTheRestart(decoder));
    EXPECT_EQ(LoggedSequences(), (std::vector<std::uint32_t>{1015, 1016, 1017, 1018, 1019, 1020}));
    EXPECT_EQ(engine.m_resentCount.load(), 6);
    EXPECT_EQ(link.ReadBackCounts().asked, 6u);

    int rangeRequests = 0;
    for (const auto &request : decoder.Requests())
        rangeRequests += request.id == ZarnProtocol::kRangeRequest ? 1 : 0;
    EXPECT_EQ(rangeRequests, 1);
    EXPECT_EQ(ResendsAsked(decoder.Requests()),
              (std::vector<std::uint32_t>{1015, 1016, 1017, 1018, 1019, 1020}));
    EXPECT_EQ(decoder.BrokenFrames(), 0);
}

// The decoder times on while the program fetches what it stored: it sends live crossings before
// it answers the range request (stored, so within the range it names) and while it sends the
// stored ones again. Each crossing comes into the session once and in order, none is asked for
// that came live, and the recovery ends only once all are in.
TEST_P(ZarnRecovery, LiveCrossingsMeanwhileComeInOnceAndInOrder)
{
    ZarnDecoderPeer decoder(GetParam(), true);
    std::uint32_t live = 1020;
    int resends = 0;
    decoder.BeforeAnswering([&](const ZarnDecoderPeer::Request &request) {
        const int count = request.id == ZarnProtocol::kRangeRequest ? 2
                          : request.id == ZarnProtocol::kResendRequest && ++resends <= 3 ? 1
                                                                                        : 0;
        for (int i = 0; i < count; ++i) {
            decoder.Store({Stored(++live)});
            decoder.SendCrossing(Stored(live));
        }
    });
    ASSERT_TRUE(RecoverFromTheRestart(decoder));
    std::vector<std::uint32_t> expected;
    for (std::uint32_t sequence = 1015; sequence <= 1025; ++sequence)
        expected.push_back(sequence);
    EXPECT_EQ(LoggedSequences(), expected);
    EXPECT_EQ(link.ReadBackCounts().asked, 6u);

    EXPECT_EQ(ResendsAsked(decoder.Requests()),
              (std::vector<std::uint32_t>{1015, 1016, 1017, 1018, 1019, 1020}));
    EXPECT_EQ(decoder.BrokenFrames(), 0);
}

INSTANTIATE_TEST_SUITE_P(Channels, ZarnRecovery, ::testing::Values(Kind::Serial, Kind::Tcp),
                         [](const auto &info) { return KindName(info.param); });

TEST_P(TEndToEnd, T1CrossingsAndStatus)
{
    TDecoderPeer decoder(GetParam());
    Connect(decoder.Channel(), DecoderT1);
    decoder.Send(T1StatusRecord(0x0A, 0x03) + T1CrossingRecord(0x1234, 1500, 0, 0x32));
    ASSERT_TRUE(WaitForLogged(1));
    const CrossingRecord logged = Logged()[0];
    EXPECT_EQ(logged.m_txId, 0x1234);
    EXPECT_EQ(logged.m_time, 98304);
    EXPECT_EQ(logged.m_hits, 255);
    EXPECT_EQ(logged.m_power, 100);
    EXPECT_EQ(logged.m_loop, 1);
    EXPECT_EQ(StatusText(1), "10");
    EXPECT_EQ(StatusText(2), "3");
    ExpectNothingAskedOnPoll(decoder);
}

TEST_P(TEndToEnd, T2CrossingsAndStatus)
{
    TDecoderPeer decoder(GetParam());
    Connect(decoder.Channel(), DecoderT2);
    decoder.Send(T2StatusRecord(21, 4) + T2CrossingRecord(12, 5005, "12.5", 7, 40));
    ASSERT_TRUE(WaitForLogged(1));
    const CrossingRecord logged = Logged()[0];
    EXPECT_EQ(logged.m_seq, 12u);
    EXPECT_EQ(logged.m_txId, 5005);
    EXPECT_EQ(logged.m_time, 819200);
    EXPECT_EQ(logged.m_hits, 7);
    EXPECT_EQ(logged.m_power, 80);
    EXPECT_EQ(StatusText(1), "21");
    EXPECT_EQ(StatusText(2), "4");
    ExpectNothingAskedOnPoll(decoder);
}

TEST_P(TEndToEnd, T3CrossingsStatusAndTimeRequests)
{
    TDecoderPeer decoder(GetParam());
    decoder.AnswerTimeRequests(true);
    Connect(decoder.Channel(), DecoderT3);
    decoder.Send(T3StatusRecord(5, std::string("\x0A\x0B\x0C\x0D", 4)) +
                 T3CrossingRecord(77, 6006, 946684800250000ull + 3000000, 0x1A0, 12, 1));
    ASSERT_TRUE(WaitForLogged(1));
    const CrossingRecord logged = Logged()[0];
    EXPECT_EQ(logged.m_seq, 77u);
    EXPECT_EQ(logged.m_txId, 6006);
    EXPECT_EQ(logged.m_time, Ticks(3, 16384));
    EXPECT_EQ(logged.m_hits, 12);
    EXPECT_EQ(logged.m_power, 0xA0);
    EXPECT_EQ(logged.m_loop, 0);
    EXPECT_EQ(logged.m_bBattery, 1);
    EXPECT_EQ(StatusText(1), "0d:0c:0b:0a");
    EXPECT_EQ(StatusText(2), "5");

    const int statusBefore = window.Count(WM_DECODER_STATUS);
    link.PollDecoder();
    ASSERT_TRUE(decoder.WaitForRequests(1, 30000));
    EXPECT_EQ(decoder.Requests()[0].size(), 13u);
    EXPECT_TRUE(window.WaitFor(WM_DECODER_STATUS, statusBefore + 1, kPatience));
    EXPECT_EQ(decoder.UnexpectedBytes(), 0);
    EXPECT_EQ(link.m_crcErrors.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Channels, TEndToEnd, ::testing::Values(Kind::Serial, Kind::Tcp),
                         [](const auto &info) { return KindName(info.param); });

// A serial line paced to its baud rate carries ten bits a byte and no more, every byte in its
// order: the read-back's benchmark over serial relies on it.
TEST(PacedSerialLine, CarriesNoFasterThanItsBaudRate)
{
    DecoderPeerChannel channel(Kind::Serial);
    channel.PaceTo(115200);
    std::string sent;
    for (int i = 0; i < 2304; ++i)
        sent += static_cast<char>(i * 7);
    const int port = open(channel.SerialPath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(port, 0);
    const auto start = std::chrono::steady_clock::now();
    std::thread writer([&] { channel.Write(sent); });
    std::string got;
    char buffer[512];
    while (got.size() < sent.size()) {
        const ssize_t n = read(port, buffer, sizeof buffer);
        if (n <= 0)
            break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    const auto took = std::chrono::steady_clock::now() - start;
    writer.join();
    close(port);
    EXPECT_EQ(got, sent);
    // 2 304 bytes are 0.2 s of the line; its last piece of 23 goes out 0.198 s after the first.
    EXPECT_GE(took, 190ms);
}
