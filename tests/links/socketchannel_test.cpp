#include "links/socketsession.h"

#include "platform/sockets.h"
#include "tests/support/messagerecorder.h"
#include "tests/support/patience.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Long enough for anything that must happen on a machine many times slower than a quiet one;
// the waits end as soon as what they wait for has happened.
constexpr int kPatienceMs = static_cast<int>(std::chrono::milliseconds(kPatience).count());

// An owner window that also shows the session's text.
class TextOwner : public MessageRecorder, public SocketTextOwner
{
public:
    void AppendSocketText(const std::string &text) override
    {
        std::lock_guard lock(m_mutex);
        m_text += text;
    }
    std::string Text() const
    {
        std::lock_guard lock(m_mutex);
        return m_text;
    }
    bool WaitForText(const std::string &wanted, std::chrono::milliseconds timeout) const
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (Text().find(wanted) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }

private:
    mutable std::mutex m_mutex;
    std::string m_text;
};

std::string PortText(const CSocketChannel &channel)
{
    SocketAddress local;
    EXPECT_TRUE(channel.GetSockName(local));
    return std::to_string(local.HostPort());
}

// A listening channel on an ephemeral port of this machine.
void ListenAnywhere(CSocketChannel &channel, int type = kSocketStream, unsigned options = 0)
{
    ASSERT_TRUE(channel.Listen("0", kFamilyIPv4, type, options));
    ASSERT_TRUE(channel.IsOpen());
}

// A listening channel whose worker takes one client.
void ServeOneClient(CSocketChannel &server)
{
    server.SetServerMode(1);
    ListenAnywhere(server);
    ASSERT_TRUE(server.StartWorker());
}

bool ConnectTo(CSocketChannel &client, const CSocketChannel &server, int type = kSocketStream)
{
    return client.Connect("127.0.0.1", PortText(server).c_str(), kFamilyIPv4, type);
}

std::chrono::milliseconds Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
}

} // namespace

TEST(SocketChannel, ListeningSessionAcceptsReceivesAndReportsItsEvents)
{
    TextOwner owner;
    CSocketSession server;
    server.SetOwner(&owner);
    server.SetServerMode(1);
    ListenAnywhere(server);
    const std::string port = PortText(server);
    ASSERT_TRUE(server.StartWorker());
    EXPECT_TRUE(server.IsRunning());

    CSocketChannel client;
    ASSERT_TRUE(client.Connect("127.0.0.1", port.c_str(), kFamilyIPv4, kSocketStream));
    ASSERT_TRUE(owner.WaitFor(WM_SOCKET_EVENT, 1, kPatience));
    EXPECT_EQ(client.Send("lap 12", 6, 1000), 6);
    EXPECT_TRUE(owner.WaitForText("lap 12", kPatience));

    // The channel now is the client's connection: it answers on it.
    EXPECT_EQ(server.Send("ok", 2, 1000), 2);
    char reply[8] = {};
    EXPECT_EQ(client.Receive(reply, sizeof reply, kPatienceMs), 2);
    EXPECT_EQ(std::string(reply, 2), "ok");

    client.Close();
    ASSERT_TRUE(owner.WaitFor(WM_SOCKET_EVENT, 2, kPatience));
    const auto entries = owner.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].wParam, WPARAM(CSocketChannel::ConnectionEstablished));
    EXPECT_EQ(entries[1].wParam, WPARAM(CSocketChannel::ConnectionAbandoned));
    EXPECT_EQ(entries[0].lParam, reinterpret_cast<LPARAM>(&server));
    EXPECT_EQ(owner.Text(), "Connection Established\r\nlap 12Connection Abandonned\r\n");
    server.StopWorker();
    EXPECT_FALSE(server.IsRunning());
    EXPECT_FALSE(server.IsOpen());
}

// The receive gives up once its time has passed, not before, and does not wait on (twenty
// seconds would be for ever).
TEST(SocketChannel, ReceiveOnASilentSocketTimesOut)
{
    CSocketChannel server;
    ServeOneClient(server);
    CSocketChannel client;
    ASSERT_TRUE(ConnectTo(client, server));

    char buffer[16];
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client.Receive(buffer, sizeof buffer, 300), 0);
    EXPECT_GE(Since(start), 290ms);
    EXPECT_LT(Since(start), 20s);
    EXPECT_EQ(client.Receive(nullptr, 16, 0), 0);
    EXPECT_EQ(client.Receive(buffer, 0, 0), 0);
}

TEST(SocketChannel, PeerClosingTheConnectionFailsTheReceive)
{
    CSocketChannel server;
    ListenAnywhere(server);
    CSocketChannel client;
    ASSERT_TRUE(ConnectTo(client, server));
    server.SetServerMode(1);
    ASSERT_TRUE(server.StartWorker());
    // The worker takes the client and is closed with it.
    std::this_thread::sleep_for(50ms);
    server.StopWorker();

    char buffer[16];
    EXPECT_EQ(client.Receive(buffer, sizeof buffer, kPatienceMs), -1);
    // A send to the gone peer fails instead of ending the process with a broken pipe.
    int result = 0;
    for (int i = 0; i < 50 && result >= 0; ++i)
        result = client.Send("x", 1, 100);
    EXPECT_EQ(result, -1);
}

// Nothing else could end the wait: the peer sends nothing and stays connected.
TEST(SocketChannel, ClosingReleasesAWaitWithoutTimeLimit)
{
    CSocketChannel server;
    ListenAnywhere(server);
    CSocketChannel client;
    ASSERT_TRUE(ConnectTo(client, server));
    auto waiting = std::async(std::launch::async, [&client] {
        char buffer[16];
        return client.Receive(buffer, sizeof buffer, -1);
    });
    EXPECT_EQ(waiting.wait_for(50ms), std::future_status::timeout);
    client.Close();
    ASSERT_EQ(waiting.wait_for(kPatience), std::future_status::ready);
    EXPECT_EQ(waiting.get(), -1);
}

TEST(SocketChannel, ListenOnAPortInUseFailsAndStaysClosed)
{
    CSocketChannel first;
    ListenAnywhere(first);
    CSocketChannel second;
    EXPECT_FALSE(second.Listen(PortText(first).c_str(), kFamilyIPv4, kSocketStream, 0));
    EXPECT_FALSE(second.IsOpen());
    // Open channels do not listen or connect again.
    EXPECT_FALSE(first.Listen("0", kFamilyIPv4, kSocketStream, 0));
}

TEST(SocketChannel, ModesDoNotChangeWhileTheWorkerRuns)
{
    MessageRecorder serverOwner;
    CSocketSession server;
    server.SetOwner(&serverOwner);
    server.SetServerMode(1);
    ListenAnywhere(server);
    ASSERT_TRUE(server.StartWorker());

    TextOwner owner;
    CSocketSession client;
    client.SetOwner(&owner);
    ASSERT_TRUE(ConnectTo(client, server));
    ASSERT_TRUE(client.StartWorker());
    EXPECT_FALSE(client.StartWorker());
    client.SetServerMode(1);
    client.SetAddressPrefix(1);

    // Still a plain stream client: the data shows as it came, with no sender in front.
    ASSERT_TRUE(serverOwner.WaitFor(WM_SOCKET_EVENT, 1, kPatience));
    EXPECT_EQ(server.Send("hello", 5, 1000), 5);
    EXPECT_TRUE(owner.WaitForText("hello", kPatience));
    EXPECT_EQ(owner.Text(), "hello");
    client.StopWorker();
    server.StopWorker();
}

TEST(SocketChannel, SessionWithoutOwnerReportsNothing)
{
    TextOwner bystander;
    CSocketSession server;
    ServeOneClient(server);
    CSocketChannel client;
    ASSERT_TRUE(ConnectTo(client, server));
    client.Send("hello", 5, 1000);
    client.Close();
    std::this_thread::sleep_for(200ms);
    server.StopWorker();
    EXPECT_TRUE(bystander.Entries().empty());
    EXPECT_TRUE(bystander.Text().empty());
}

TEST(SocketChannel, DatagramServerRelaysToItsPeersWithTheirAddresses)
{
    TextOwner owner;
    CSocketSession server;
    server.SetOwner(&owner);
    server.SetServerMode(1);
    server.SetAddressPrefix(1);
    ListenAnywhere(server, kSocketDatagram, CSocketChannel::kBroadcast | CSocketChannel::kReuseAddress);
    ASSERT_TRUE(server.StartWorker());

    CSocketChannel client;
    ASSERT_TRUE(ConnectTo(client, server, kSocketDatagram));
    SocketAddress clientAddress;
    ASSERT_TRUE(client.GetSockName(clientAddress));

    EXPECT_EQ(client.Send("ping", 4, 1000), 4);
    // The sender became a peer and gets the datagram relayed back.
    char echo[16] = {};
    EXPECT_EQ(client.Receive(echo, sizeof echo, kPatienceMs), 4);
    EXPECT_EQ(std::string(echo, 4), "ping");
    const std::string from = "127.0.0.1 (" + std::to_string(clientAddress.HostPort()) + ")>ping";
    EXPECT_TRUE(owner.WaitForText(from, kPatience)) << owner.Text();
    ASSERT_EQ(server.Peers().size(), 1u);
    EXPECT_TRUE(server.Peers()[0] == clientAddress);

    // An empty datagram is an event of its own.
    const SocketHandle raw = CreateSocket(kFamilyIPv4, kSocketDatagram);
    SocketAddress serverAddress;
    ASSERT_TRUE(server.GetSockName(serverAddress));
    EXPECT_EQ(SendSocketTo(raw, "", 0, serverAddress.HostAddress(), serverAddress.HostPort()), 0);
    ASSERT_TRUE(owner.WaitFor(WM_SOCKET_EVENT, 1, kPatience));
    EXPECT_EQ(owner.Entries()[0].wParam, WPARAM(CSocketChannel::ZeroLengthMessage));
    EXPECT_TRUE(owner.WaitForText("Zero Length Message\r\n", kPatience));
    CloseSocket(raw);
    server.StopWorker();
    EXPECT_TRUE(server.Peers().empty());
}

TEST(SocketChannel, PrefixedSendGoesToTheAddressGiven)
{
    CSocketChannel receiver;
    ListenAnywhere(receiver, kSocketDatagram, CSocketChannel::kBroadcast);
    SocketAddress target;
    ASSERT_TRUE(receiver.GetSockName(target));

    CSocketChannel sender;
    sender.SetAddressPrefix(1);
    ListenAnywhere(sender, kSocketDatagram);
    std::uint8_t datagram[sizeof(SocketAddress) + 3];
    std::memcpy(datagram, &target, sizeof target);
    std::memcpy(datagram + sizeof target, "abc", 3);
    EXPECT_EQ(sender.Send(datagram, sizeof datagram, 1000), 3);
    EXPECT_EQ(sender.Send(datagram, 10, 1000), -1);

    char got[8] = {};
    EXPECT_EQ(receiver.Receive(got, sizeof got, kPatienceMs), 3);
    EXPECT_EQ(std::string(got, 3), "abc");
    // A receive in prefix mode needs room for the sender's address.
    EXPECT_EQ(sender.Receive(got, sizeof got, 0), 0);
}

TEST(SocketChannel, ConnectToAnUnknownHostFails)
{
    CSocketChannel client;
    EXPECT_FALSE(client.Connect("no-such-decoder.invalid", "10001", kFamilyIPv4, kSocketStream));
    EXPECT_FALSE(client.IsOpen());
    // Nothing listens on the port of a closed listener.
    CSocketChannel gone;
    ListenAnywhere(gone);
    const std::string port = PortText(gone);
    gone.Close();
    EXPECT_FALSE(client.Connect("127.0.0.1", port.c_str(), kFamilyIPv4, kSocketStream));
    EXPECT_FALSE(client.IsOpen());
}
