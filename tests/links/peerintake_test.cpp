// What a peer has taken, told from its receive window on real loopback connections with the
// system's default buffers: one that reads is never found stalled, one that never reads is,
// although its system acknowledges everything it has room for.

#include "links/peerintake.h"

#include "platform/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// A connected pair on 127.0.0.1: the server's end and the client's.
struct Connection
{
    int server = -1;
    int client = -1;
    ~Connection()
    {
        ::close(server);
        ::close(client);
    }
};

void Connect(Connection &connection)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 2), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length), 0);
    connection.client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::connect(connection.client, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    connection.server = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    ::close(listener);
    ASSERT_GE(connection.server, 0);
}

} // namespace

TEST(PeerIntake, AReaderIsNeverStalledAndOneThatNeverReadsIs)
{
    Connection reading;
    Connection idle;
    ASSERT_NO_FATAL_FAILURE(Connect(reading));
    ASSERT_NO_FATAL_FAILURE(Connect(idle));
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        char buffer[65536];
        while (!stop && ::recv(reading.client, buffer, sizeof buffer, 0) > 0) {
        }
    });

    PeerIntake readingIntake;
    PeerIntake idleIntake;
    readingIntake.Start(reading.server, MonotonicNanoseconds());
    idleIntake.Start(idle.server, MonotonicNanoseconds());
    // Records at a busy race's rate; what the system does not take counts as queued still.
    constexpr std::int64_t kLimitNs = 1'000'000'000;
    const std::string record(400, 'r');
    std::uint64_t queued = 0;
    bool readerStalled = false;
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < 30s && !idleIntake.Stalled(MonotonicNanoseconds(), kLimitNs)) {
        for (int i = 0; i < 50; ++i) {
            queued += record.size();
            ::send(reading.server, record.data(), record.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            ::send(idle.server, record.data(), record.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        std::this_thread::sleep_for(10ms);
        const std::int64_t now = MonotonicNanoseconds();
        if (readingIntake.Due(now)) {
            readingIntake.Look(reading.server, queued, now);
            idleIntake.Look(idle.server, queued, now);
        }
        readerStalled = readerStalled || readingIntake.Stalled(now, kLimitNs);
    }
    stop = true;
    ::shutdown(reading.client, SHUT_RDWR);
    reader.join();

    EXPECT_TRUE(idleIntake.Stalled(MonotonicNanoseconds(), kLimitNs));
    EXPECT_FALSE(readerStalled);
    // The reader has taken nearly all; the idle one no more than its buffers' first growth.
    EXPECT_GT(readingIntake.Taken(), queued / 2);
    EXPECT_LT(idleIntake.Taken(), readingIntake.Taken() / 2);
}
