#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A serial-to-Ethernet device server with a decoder behind it. It answers every discovery
// query (the four bytes 00 01 00 F6) that reaches its UDP port with a datagram of its own, and
// carries the decoder's byte stream on its TCP port: it takes one connection and sends it the
// bytes the test gives. Its sockets belong to the network namespace of the thread that
// constructs it. Port 0 takes a free port.
class DeviceServerPeer
{
public:
    DeviceServerPeer(std::uint16_t queryPort, std::uint16_t streamPort);
    ~DeviceServerPeer();
    DeviceServerPeer(const DeviceServerPeer &) = delete;
    DeviceServerPeer &operator=(const DeviceServerPeer &) = delete;

    bool IsListening() const { return m_udp >= 0 && m_listener >= 0; }
    std::uint16_t QueryPort() const { return m_queryPort; }
    std::uint16_t StreamPort() const { return m_streamPort; }

    // Answers each query from these addresses of its own, in this order (host byte order),
    // instead of from the address the query reached. Set before any query comes.
    void AnswerFrom(std::vector<std::uint32_t> addresses);

    int Queries() const;
    // The bytes of every datagram received on the query port.
    std::vector<std::string> QueryBytes() const;
    bool WaitForClient(std::chrono::milliseconds timeout) const;
    // Queued for the client; sent as soon as one is connected.
    void Send(const std::string &bytes);

private:
    void Run();
    void Answer(std::uint32_t toAddress, std::uint16_t toPort);

    int m_udp = -1;
    int m_listener = -1;
    int m_client = -1;
    std::uint16_t m_queryPort = 0;
    std::uint16_t m_streamPort = 0;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<std::uint32_t> m_answerFrom;
    std::vector<std::string> m_queries;
    std::string m_outbox;
    bool m_connected = false;

    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
