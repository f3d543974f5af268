/*
 * Runs a CMessageServer against real client connections and checks user ids, delivery, the ways a
 * connection ends, and the limits on connections, queues and memory. RecordingServer turns each
 * callback into an entry in a vector, which the tests then compare. Client and server share the
 * test's thread, so every wait for a client alternates short reads with Pump; a plain blocking
 * read would keep the server from accepting or handling anything. The vectors have no lock and
 * rely on the callbacks running on that same thread.
 */
#include "links/messageserver.h"
#include "tests/peers/viewerclient.h"
#include "tests/support/patience.h"
#include "tests/support/residentmemory.h"
#include "tests/support/sanitizers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>


using namespace std::chrono_literals;

namespace {

// Long enough for anything that must happen on a machine many times slower than a quiet one;
// the waits end as soon as what they wait for has happened.

class RecordingServer : public CMessageServer
{
public:
    using CMessageServer::CMessageServer;
    // Stops here and not only in the base class: once this destructor has finished, the vectors
    // are gone and virtual calls no longer reach the overrides.
    ~RecordingServer() override { Stop(); }

    bool accept = true;
    std::vector<int> connected;
    std::vector<std::pair<int, CNDKMessage>> messages;
    std::vector<std::pair<int, ViewerDisconnectReason>> disconnected;
    std::vector<std::pair<int, std::int32_t>> pings;

    // Pumps until the condition holds or a generous time has passed.
    bool PumpUntil(const std::function<bool()> &done, std::chrono::milliseconds limit = kPatience)
    {
        // The condition is tried before the first pump. Several callers ignore a false result and
        // leave it to the checks that follow to fail.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            Pump(5ms);
        }
        return true;
    }

    // Connects a client and pumps until the server has listed it.
    int Connect(ViewerClient &client, int receiveBuffer = 0)
    {
        // Returns the newest id, so no other connection may be waiting to be accepted at the same
        // time. 0 means failure, which can't be mistaken for a user because ids start at 1.
        const std::size_t before = connected.size();
        if (!client.Connect(GetPort(), receiveBuffer)
            || !PumpUntil([&] { return connected.size() > before; }))
            return 0;
        return connected.back();
    }

protected:
    bool IsConnectionAccepted() override { return accept; }
    void OnViewerConnected(int userId) override { connected.push_back(userId); }
    void OnViewerMessage(int userId, CNDKMessage &message) override
    {
        // Stores a copy, as the message is only lent to the callback by reference.
        messages.emplace_back(userId, message);
    }
    void OnViewerDisconnected(int userId, ViewerDisconnectReason reason) override
    {
        disconnected.emplace_back(userId, reason);
    }
    void OnViewerPing(int userId, std::int32_t milliseconds) override
    {
        pings.emplace_back(userId, milliseconds);
    }
};

// Pumps until the client's connection has been closed and returns all it received.
std::vector<ViewerMessage> UntilClosedBy(RecordingServer &server, ViewerClient &client)
{
    // Reads in slices of 10 ms so that the server is pumped in between. When the patience runs out
    // it returns what has come so far, so a caller that needs the close itself has to ask
    // IsClosedByServer.
    std::vector<ViewerMessage> all;
    server.PumpUntil([&] {
        for (ViewerMessage &message : client.ReadUntilClosed(10ms))
            all.push_back(std::move(message));
        return client.IsClosedByServer();
    });
    return all;
}

// Cuts the waits for an unfinished message and for a closing connection to 200 ms, so that tests
// which depend on them running out end quickly. The other limits keep their defaults.
MessageConnectionLimits FastLimits()
{
    MessageConnectionLimits limits;
    limits.partialMessageTimeout = 200ms;
    limits.closeGrace = 200ms;
    return limits;
}

class MessageServerTest : public ::testing::Test
{
protected:
    // Port 0 lets the system pick a free port, which the clients then learn from GetPort.
    void SetUp() override { ASSERT_TRUE(server.Start(0)); }

    // The client's next message, pumping the server meanwhile.
    std::optional<ViewerMessage> Next(ViewerClient &client)
    {
        // Empty when no message came within the patience. The assignment inside the condition
        // keeps the message that ended the wait.
        std::optional<ViewerMessage> message;
        server.PumpUntil([&] { return (message = client.Read(10ms)).has_value(); });
        return message;
    }

    std::vector<ViewerMessage> UntilClosed(ViewerClient &client)
    {
        return UntilClosedBy(server, client);
    }

    std::vector<int> Ids(const std::vector<ViewerMessage> &messages)
    {
        std::vector<int> ids;
        for (const ViewerMessage &message : messages)
            ids.push_back(message.id);
        return ids;
    }

    RecordingServer server{FastLimits()};
};

TEST_F(MessageServerTest, UserIdsCountUpAndAreNeverReused)
{
    ViewerClient first, second, third;
    EXPECT_EQ(server.Connect(first), 1);
    EXPECT_EQ(server.Connect(second), 2);

    ASSERT_TRUE(first.Send({kMessageViewerLeaving, {}}));
    EXPECT_EQ(Ids(UntilClosed(first)), std::vector<int>{kMessageDisconnected});
    ASSERT_EQ(server.disconnected.size(), 1u);
    EXPECT_EQ(server.disconnected[0], std::make_pair(1, ViewerLeft));

    // Id 1 is free by now, yet the new viewer gets 3.
    EXPECT_EQ(server.Connect(third), 3);
    std::vector<int> ids;
    server.GetUserIds(ids);
    EXPECT_EQ(ids, (std::vector<int>{2, 3}));

    // The count goes on across a stop and a start of the same server.
    server.Stop();
    EXPECT_EQ(server.GetPort(), -1);
    ASSERT_TRUE(server.Start(0));
    ViewerClient fourth;
    EXPECT_EQ(server.Connect(fourth), 4);
}

TEST_F(MessageServerTest, RefusedConnectionIsClosedAndUsesNoId)
{
    server.accept = false;
    ViewerClient refused;
    ASSERT_TRUE(refused.Connect(server.GetPort()));
    // A refused client gets no message at all, not even the one that announces a disconnection.
    EXPECT_TRUE(UntilClosed(refused).empty());
    EXPECT_TRUE(server.connected.empty());

    server.accept = true;
    ViewerClient accepted;
    EXPECT_EQ(server.Connect(accepted), 1);
}

TEST_F(MessageServerTest, EchoComesBackUnchangedAndOtherIdsReachTheOwner)
{
    ViewerClient client;
    const int id = server.Connect(client);
    const ViewerMessage echo{kMessageEchoRequest,
                             {ViewerElement::Text("hi"), ViewerElement::Int(-7), ViewerElement::Buffer("\x01\x02")}};
    ASSERT_TRUE(client.Send(echo));
    auto back = Next(client);
    ASSERT_TRUE(back);
    // Comparing the encoded bytes covers the id, the element types and their values in one go.
    EXPECT_EQ(ViewerClient::Encode(*back), ViewerClient::Encode(echo));

    // A viewer's -1 and -5 mean nothing to the server and go to the owner like any other id.
    for (int other : {int{kMessageServerStopping}, int{kMessageDisconnected}, 2})
        ASSERT_TRUE(client.Send({other, {ViewerElement::Text("x")}}));
    // Exactly three: had the echo request been passed on to the owner too, it would stand first
    // and the checks below would fail.
    ASSERT_TRUE(server.PumpUntil([&] { return server.messages.size() == 3; }));
    EXPECT_EQ(server.messages[0].first, id);
    EXPECT_EQ(server.messages[0].second.GetId(), kMessageServerStopping);
    EXPECT_EQ(server.messages[1].second.GetId(), kMessageDisconnected);
    EXPECT_EQ(server.messages[2].second.GetId(), 2);
    EXPECT_TRUE(server.disconnected.empty());
}

TEST_F(MessageServerTest, PingCarriesTheTickCountAndItsAnswerIsReported)
{
    ViewerClient client;
    const int id = server.Connect(client);
    const auto pinged = std::chrono::steady_clock::now();
    server.PingUser(id);
    auto ping = Next(client);
    ASSERT_TRUE(ping);
    EXPECT_EQ(ping->id, kMessagePing);
    ASSERT_EQ(ping->elements.size(), 1u);
    EXPECT_EQ(ping->elements[0].type, 7);

    // The answer is the ping itself, sent back unchanged.
    ASSERT_TRUE(client.Send(*ping));
    ASSERT_TRUE(server.PumpUntil([&] { return !server.pings.empty(); }));
    // The round trip reported is the time that passed here between the ping and its answer.
    const auto roundTrip = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - pinged);
    EXPECT_EQ(server.pings[0].first, id);
    EXPECT_GE(server.pings[0].second, 0);
    // The measured span encloses the server's own, but the cast cuts off fractions: 3.9 ms becomes
    // 3 while a millisecond counter may have moved on by 4. The 1 added allows for that.
    EXPECT_LE(server.pings[0].second, roundTrip.count() + 1);
    // The answer is used up by the server and does not reach the owner as a message.
    EXPECT_TRUE(server.messages.empty());
}

TEST_F(MessageServerTest, StopSendsStoppingThenDisconnectedToEachViewerAndReportsNone)
{
    ViewerClient first, second;
    server.Connect(first);
    server.Connect(second);
    server.Stop();
    EXPECT_FALSE(server.IsRunning());
    // Both messages were sent during Stop and wait in the client's socket, so they can still be
    // read after the server has ended.
    EXPECT_EQ(Ids(UntilClosed(first)), (std::vector<int>{kMessageServerStopping, kMessageDisconnected}));
    EXPECT_EQ(Ids(UntilClosed(second)), (std::vector<int>{kMessageServerStopping, kMessageDisconnected}));
    // A stop the owner asked for itself is not reported back through OnViewerDisconnected.
    EXPECT_TRUE(server.disconnected.empty());
    EXPECT_EQ(server.GetUserCount(), 0);
}

TEST_F(MessageServerTest, MessageWithIdZeroIsNotWritten)
{
    ViewerClient client;
    const int id = server.Connect(client);
    // The call still reports success. Since messages arrive in the order sent, 42 coming first
    // shows that the one before it was never written.
    EXPECT_TRUE(server.SendToUser(id, CNDKMessage(0)));
    EXPECT_TRUE(server.SendToUser(id, CNDKMessage(42)));
    auto first = Next(client);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id, 42);
}

TEST_F(MessageServerTest, SendingToAnUnlistedIdFailsAndReportsOnlyThatId)
{
    ViewerClient client;
    const int id = server.Connect(client);
    EXPECT_FALSE(server.SendToUser(99, CNDKMessage(4)));
    // The failure is reported from within the call, without a pump in between.
    ASSERT_EQ(server.disconnected.size(), 1u);
    EXPECT_EQ(server.disconnected[0], std::make_pair(99, ViewerWriteFailed));

    // An unlisted id is no error here: there is simply nobody to leave out, so the one viewer gets
    // the message.
    EXPECT_TRUE(server.SendToAllExcept(99, CNDKMessage(5)));
    auto received = Next(client);
    ASSERT_TRUE(received);
    EXPECT_EQ(received->id, 5);
    EXPECT_EQ(server.GetUserCount(), 1);
    EXPECT_TRUE(server.DisconnectUser(id));
    EXPECT_EQ(Ids(UntilClosed(client)), std::vector<int>{kMessageDisconnected});
    EXPECT_EQ(server.disconnected.back(), std::make_pair(id, ViewerDisconnectedByServer));
}

TEST_F(MessageServerTest, SendToAllExceptSkipsTheGivenUsers)
{
    ViewerClient a, b, c;
    const int ida = server.Connect(a);
    server.Connect(b);
    const int idc = server.Connect(c);
    // Of the two messages the second viewer gets 8 and 9, the third only 9 and the first none.
    EXPECT_TRUE(server.SendToAllExceptUsers({ida, idc}, CNDKMessage(8)));
    EXPECT_TRUE(server.SendToAllExcept(ida, CNDKMessage(9)));
    EXPECT_EQ(Next(b)->id, 8);
    EXPECT_EQ(Next(b)->id, 9);
    EXPECT_EQ(Next(c)->id, 9);
    EXPECT_TRUE(a.ReadAvailable().empty());
}

TEST_F(MessageServerTest, MessagesArrivingTogetherAreHandledInOrder)
{
    ViewerClient client;
    server.Connect(client);
    // Both messages go out in one write, so the server may find them in a single read and must not
    // lose what follows the first.
    ASSERT_TRUE(client.SendRaw(ViewerClient::Encode({11, {}}) + ViewerClient::Encode({12, {}})));
    ASSERT_TRUE(server.PumpUntil([&] { return server.messages.size() == 2; }));
    EXPECT_EQ(server.messages[0].second.GetId(), 11);
    EXPECT_EQ(server.messages[1].second.GetId(), 12);
}

TEST_F(MessageServerTest, MessageDrippingInByteByByteArrivesWhole)
{
    ViewerClient client;
    server.Connect(client);
    const std::string bytes = ViewerClient::Encode({2, {ViewerElement::Text("dripping"), ViewerElement::Double(2.5)}});
    // Pumping after every byte lets the server meet the message at many stages of being
    // incomplete, inside the header as well as inside an element.
    for (char byte : bytes) {
        ASSERT_TRUE(client.SendRaw(std::string(1, byte)));
        server.Pump(1ms);
    }
    ASSERT_TRUE(server.PumpUntil([&] { return server.messages.size() == 1; }));
    std::string text;
    double number = 0;
    server.messages[0].second.GetElementAt(0, text);
    server.messages[0].second.GetElementAt(1, number);
    EXPECT_EQ(text, "dripping");
    EXPECT_EQ(number, 2.5);
}

TEST_F(MessageServerTest, ConnectionEndingInsideTheSecondMessageHandlesNeither)
{
    ViewerClient client;
    const int id = server.Connect(client);
    const std::string second = ViewerClient::Encode({12, {ViewerElement::Text("cut short")}});
    // The first message is whole and the second lacks its last three bytes. The close follows
    // without a pump, and then not even the whole one is handed to the owner.
    ASSERT_TRUE(client.SendRaw(ViewerClient::Encode({11, {}}) + second.substr(0, second.size() - 3)));
    client.Close();
    ASSERT_TRUE(server.PumpUntil([&] { return !server.disconnected.empty(); }));
    EXPECT_TRUE(server.messages.empty());
    EXPECT_EQ(server.disconnected[0].first, id);
    EXPECT_EQ(server.GetUserCount(), 0);
}

TEST_F(MessageServerTest, ViewerClosingItsConnectionIsRemoved)
{
    ViewerClient client;
    const int id = server.Connect(client);
    ASSERT_TRUE(client.Send({11, {}}));
    client.Close();
    ASSERT_TRUE(server.PumpUntil([&] { return !server.disconnected.empty(); }));
    // The connection ended between messages this time, so what was sent before the close is still
    // delivered.
    ASSERT_EQ(server.messages.size(), 1u);
    EXPECT_EQ(server.disconnected[0].first, id);
    EXPECT_EQ(server.GetUserCount(), 0);
}

TEST(MessageServerStart, FailsOnAPortInUseAndWhileRunning)
{
    RecordingServer first, second;
    ASSERT_TRUE(first.Start(0));
    EXPECT_FALSE(first.Start(0));
    EXPECT_FALSE(second.Start(first.GetPort()));
    EXPECT_FALSE(second.IsRunning());
    // A failed start leaves the server as it was before: not running and without a port.
    EXPECT_EQ(second.GetPort(), -1);
}

// Hostile viewers: each is dropped, none costs memory beyond the limits, and a viewer that
// behaves gets every message meanwhile.
struct HostileCase
{
    // Becomes part of the test's name, for which GoogleTest accepts only letters, digits and
    // underscores.
    const char *name;
    std::string bytes;
    ViewerDisconnectReason reason;
};

class HostileViewer : public MessageServerTest, public ::testing::WithParamInterface<HostileCase>
{
};

TEST_P(HostileViewer, IsDroppedWhileAnotherViewerGetsEveryMessage)
{
    // Measured before either client connects, so the comparison at the end includes all that the
    // two connections cost.
    const std::size_t residentBefore = ResidentBytes();
    ViewerClient good, hostile;
    const int goodId = server.Connect(good);
    const int hostileId = server.Connect(hostile);
    ASSERT_TRUE(hostile.SendRaw(GetParam().bytes));

    int sent = 0;
    std::vector<int> received;
    const auto take = [&] {
        for (const ViewerMessage &message : good.ReadAvailable())
            received.push_back(message.elements.at(0).AsInt());
    };
    const auto giveUp = std::chrono::steady_clock::now() + kPatience;
    // Sends one numbered line per turn for as long as both viewers are listed. The lines keep
    // flowing right up to the moment the hostile one is dropped, and the good one's numbers later
    // show any line lost, doubled or out of order.
    while (server.GetUserCount() == 2 && std::chrono::steady_clock::now() < giveUp) {
        CNDKMessage line(7);
        line.AddElement(++sent);
        server.SendToAll(line);
        server.Pump(1ms);
        take();
    }
    EXPECT_EQ(server.GetUserCount(), 1);
    ASSERT_EQ(server.disconnected.size(), 1u);
    EXPECT_EQ(server.disconnected[0], std::make_pair(hostileId, GetParam().reason));

    // Collects what was still on its way to the good viewer when the loop ended.
    server.PumpUntil([&] {
        take();
        return static_cast<int>(received.size()) >= sent;
    });
    std::vector<int> expected(static_cast<std::size_t>(sent));
    for (int i = 0; i < sent; ++i)
        expected[static_cast<std::size_t>(i)] = i + 1;
    EXPECT_EQ(received, expected);
    EXPECT_EQ(server.connected, (std::vector<int>{goodId, hostileId}));
    // Each claim is of gigabytes; none of it may have been taken.
    EXPECT_LT(ResidentBytes(), residentBefore + 32 * 1024 * 1024);
}

// The strings are built with explicit lengths because a zero byte would otherwise end them early.
// The last case announces three elements and then falls silent, so it is the 200 ms limit on an
// unfinished message that has to end it.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileViewer,
    ::testing::Values(
        HostileCase{"huge_element_count", ViewerClient::EncodeHeader(2, 0x7FFFFFFF), ViewerReadFailed},
        HostileCase{"huge_string", ViewerClient::EncodeHeader(2, 1) + std::string("\x0A\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 8), ViewerReadFailed},
        HostileCase{"huge_buffer", ViewerClient::EncodeHeader(3, 1) + std::string("\x0B\xFF\xFF\xFF\x7F", 5), ViewerReadFailed},
        HostileCase{"half_a_message_then_silence", ViewerClient::EncodeHeader(2, 3) + std::string("\x05\x01\x00", 3), ViewerReadFailed}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MessageServerSlowReader, ViewerThatNeverReadsIsDroppedAndTheOtherKeepsUp)
{
    // Small buffers on both sides and a queue of 16 KB make the sleeper fall behind soon: at over
    // 200 bytes a line, some 80 lines fill the queue once the sockets take no more.
    MessageConnectionLimits limits = FastLimits();
    limits.maxQueuedBytes = 16 * 1024;
    limits.socketSendBuffer = 4096;
    RecordingServer server(limits);
    ASSERT_TRUE(server.Start(0));
    ViewerClient good, sleeper;
    server.Connect(good);
    const int sleeperId = server.Connect(sleeper, 4096);

    int sent = 0;
    int received = 0;
    const std::string filler(200, 'f');
    // Normally ends when the sleeper is dropped; the 5000 rounds only keep a server that never
    // drops it from looping for ever.
    for (int round = 0; round < 5000 && server.GetUserCount() == 2; ++round) {
        CNDKMessage line(7);
        line.AddElement(++sent);
        line.AddElement(filler);
        server.SendToAll(line);
        server.Pump(0ms);
        // The good viewer reads in every round, so its own queue stays short under the same
        // limits.
        received += static_cast<int>(good.ReadAvailable().size());
    }
    ASSERT_EQ(server.disconnected.size(), 1u);
    EXPECT_EQ(server.disconnected[0], std::make_pair(sleeperId, ViewerWriteFailed));
    server.PumpUntil([&] {
        received += static_cast<int>(good.ReadAvailable().size());
        return received >= sent;
    });
    EXPECT_EQ(received, sent);
}

}

// More connections than the limit: the surplus is closed at once, the viewers inside keep
// getting every message.
TEST(MessageServerLimits, BeyondTheLimitTheViewerThatTookLeastGivesWay)
{
    MessageConnectionLimits limits = FastLimits();
    limits.maxConnections = 8;
    RecordingServer server(limits);
    ASSERT_TRUE(server.Start(0));
    ViewerClient inside;
    ASSERT_NE(server.Connect(inside), 0);
    // The viewer that reads has taken something by the time the flood comes, as every viewer
    // does from the feed's first messages; the sender thread has looked at it since.
    CNDKMessage hello(7);
    hello.AddElement(0);
    server.SendToAll(hello);
    ASSERT_TRUE(server.PumpUntil([&] { return !inside.ReadAvailable().empty(); }));
    // Without this wait the viewer inside could still count as one that took nothing, and being
    // the oldest it would be the first to give way.
    std::this_thread::sleep_for(std::chrono::nanoseconds(2 * PeerIntake::kLookIntervalNs));
    std::vector<std::unique_ptr<ViewerClient>> flood;
    for (int i = 0; i < 40; ++i) {
        flood.push_back(std::make_unique<ViewerClient>());
        ASSERT_TRUE(flood.back()->Connect(server.GetPort()));
        server.Pump(1ms);
    }
    // The server has taken every one of them.
    ASSERT_TRUE(server.PumpUntil([&] { return server.connected.size() == 1 + flood.size(); }));
    // Of 41 connections 8 stay: the viewer that reads and the last 7 of the flood. Numbers 0 to 32
    // have given way, and 33 to 39 are still connected.
    EXPECT_EQ(server.GetUserCount(), 8);
    // Each new one made the oldest of those that took nothing give way.
    for (std::size_t i = 0; i < 33; ++i) {
        UntilClosedBy(server, *flood[i]);
        EXPECT_TRUE(flood[i]->IsClosedByServer()) << i;
    }
    // The short read gives a close time to be noticed before the check that there was none.
    for (std::size_t i = 33; i < flood.size(); ++i) {
        flood[i]->ReadUntilClosed(20ms);
        EXPECT_FALSE(flood[i]->IsClosedByServer()) << i;
    }

    for (int n = 1; n <= 20; ++n) {
        CNDKMessage line(7);
        line.AddElement(n);
        server.SendToAll(line);
    }
    std::vector<int> received;
    server.PumpUntil([&] {
        for (const ViewerMessage &message : inside.ReadAvailable())
            received.push_back(message.elements.at(0).AsInt());
        return received.size() >= 20;
    });
    // The greeting was already read before the flood, so only these 20 lines count.
    EXPECT_EQ(received.size(), 20u);
    EXPECT_TRUE(std::is_sorted(received.begin(), received.end()));
}

// Two hundred viewers that never read cost neither the one that reads its messages nor memory
// beyond the queues' limits.
TEST(MessageServerLimits, TwoHundredViewersThatNeverReadCostTheReaderNothing)
{
    // The connection limit keeps its default here, which has to leave room for all 201 viewers.
    RecordingServer server(FastLimits());
    ASSERT_TRUE(server.Start(0));
    std::vector<std::unique_ptr<ViewerClient>> silent;
    for (int i = 0; i < 200; ++i) {
        silent.push_back(std::make_unique<ViewerClient>());
        ASSERT_NE(server.Connect(*silent.back(), 4096), 0);
    }
    ViewerClient reader;
    ASSERT_NE(server.Connect(reader), 0);
    // Taken once everyone is connected, so that only the cost of the messages is measured and not
    // that of the connections.
    const std::size_t residentBefore = ResidentBytes();

    const std::string filler(150, 'r');
    int sent = 0;
    std::vector<int> received;
    const auto start = std::chrono::steady_clock::now();
    // A slow machine may stop at 30 s with fewer than 3000 lines, so the checks below compare with
    // sent and not with a fixed number.
    while (sent < 3000 && std::chrono::steady_clock::now() - start < 30s) {
        CNDKMessage line(7);
        line.AddElement(++sent);
        line.AddElement(filler);
        server.SendToAll(line);
        // Pumps only on every tenth line, so the messages have to go out without waiting for a
        // pump after each.
        if (sent % 10 == 0)
            server.Pump(1ms);
        for (const ViewerMessage &message : reader.ReadAvailable())
            received.push_back(message.elements.at(0).AsInt());
    }
    server.PumpUntil([&] {
        for (const ViewerMessage &message : reader.ReadAvailable())
            received.push_back(message.elements.at(0).AsInt());
        return static_cast<int>(received.size()) >= sent;
    });
    ASSERT_EQ(static_cast<int>(received.size()), sent);
    for (int i = 0; i < sent; ++i)
        ASSERT_EQ(received[static_cast<std::size_t>(i)], i + 1);
    // Half a megabyte of messages for each: one copy is held for all of them.
    if (!kUnderAddressSanitizer) {
        // 3000 lines of 150 bytes are 450 KB; a copy for each of the 200 silent viewers would come
        // to 90 MB, far above the 24 MB allowed. AddressSanitizer holds on to freed memory, which
        // would make the figure meaningless.
        EXPECT_LT(ResidentBytes(), residentBefore + 24 * 1024 * 1024);
    }
}
