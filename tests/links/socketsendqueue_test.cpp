// Sending to a stream peer without ever waiting: the channel queues what the peer does not
// take and its worker sends it on as the peer reads.

#include "links/socketchannel.h"

#include "platform/sockets.h"
#include "tests/support/freeport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// A served channel with one raw client whose receive buffer is small.
class SendQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server.SetServerMode(1);
        const int port = FreeTcpPort();
        ASSERT_TRUE(server.Listen(std::to_string(port).c_str(), kFamilyIPv4, kSocketStream, 0));
        ASSERT_TRUE(server.StartWorker());
        client = ::socket(AF_INET, SOCK_STREAM, 0);
        const int small = 4096;
        setsockopt(client, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        // The worker has swapped to the accepted client once the peer is known.
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        SocketAddress peer;
        while (!server.GetPeerName(peer) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        ASSERT_TRUE(server.GetPeerName(peer));
    }
    void TearDown() override
    {
        server.StopWorker();
        if (client >= 0)
            ::close(client);
    }

    // Sends numbered chunks until the channel starts queueing; the bytes handed over.
    std::string FillUntilQueued()
    {
        std::string all;
        for (int n = 0; server.QueuedBytes() == 0 && n < 100000; ++n) {
            const std::string chunk = std::to_string(n) + std::string(1000, '.') + "\n";
            EXPECT_TRUE(server.SendQueued(chunk.data(), static_cast<int>(chunk.size())));
            all += chunk;
        }
        return all;
    }

    std::string ReadAll(std::size_t count)
    {
        std::string got;
        char buffer[65536];
        while (got.size() < count) {
            pollfd wanted{client, POLLIN, 0};
            if (poll(&wanted, 1, 30000) <= 0)
                break;
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            got.append(buffer, static_cast<std::size_t>(n));
        }
        return got;
    }

    CSocketChannel server;
    int client = -1;
};

} // namespace

TEST_F(SendQueueTest, WhatThePeerCannotTakeYetWaitsAndArrivesInOrder)
{
    const std::string sent = FillUntilQueued();
    ASSERT_GT(server.QueuedBytes(), 0u);
    EXPECT_EQ(ReadAll(sent.size()), sent);
    EXPECT_EQ(server.QueuedBytes(), 0u);
}

TEST_F(SendQueueTest, PeerThatStopsReadingOverflowsTheLimit)
{
    server.SetSendQueueLimit(10000);
    FillUntilQueued();
    const std::string chunk(8000, 'x');
    bool refused = false;
    for (int n = 0; n < 10 && !refused; ++n)
        refused = !server.SendQueued(chunk.data(), static_cast<int>(chunk.size()));
    EXPECT_TRUE(refused);
    EXPECT_LE(server.QueuedBytes(), 10000u);
}

TEST_F(SendQueueTest, ClosedChannelTakesNothingAndForgetsItsQueue)
{
    FillUntilQueued();
    server.Close();
    EXPECT_EQ(server.QueuedBytes(), 0u);
    EXPECT_FALSE(server.SendQueued("x", 1));
}
