#pragma once

#include "tests/support/ptypair.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The decoder's end of a decoder link, for the fake decoders: a pseudo-terminal whose slave
// the link opens as its serial port, or a TCP listener on 127.0.0.1 (or an address of the
// test's choice) that takes the link's connection; a later connection replaces the one before
// (a decoder whose link came back). It shares no code with the program.
class DecoderPeerChannel
{
public:
    enum class Kind { Serial, Tcp };

    // TCP on the port given, or on a free one (0).
    explicit DecoderPeerChannel(Kind kind, const std::string &tcpAddress = "127.0.0.1",
                                int tcpPort = 0);
    // A TCP port of the address that nothing listens on now, for a decoder that comes up later.
    static int FreeTcpPort(const std::string &tcpAddress = "127.0.0.1");
    ~DecoderPeerChannel();
    DecoderPeerChannel(const DecoderPeerChannel &) = delete;
    DecoderPeerChannel &operator=(const DecoderPeerChannel &) = delete;

    Kind GetKind() const { return m_kind; }
    // The port for the link: the slave's path (serial), empty for TCP.
    std::string SerialPath() const;
    // The listening port (TCP), 0 for serial.
    int TcpPort() const { return m_port; }

    // Sends to the link; on TCP once the link has connected (waiting up to the tests' patience
    // for it).
    void Write(const std::string &bytes);
    // A serial line carries what its baud rate lets through, ten bits a byte (8 data bits, start
    // and stop); a pseudo-terminal carries everything at once. From now on the writes go out at
    // the baud rate's pace, the writer waiting meanwhile as the decoder's sending does. 0: at
    // once (the default).
    void PaceTo(int baud);
    // The connections the link has made so far (TCP; each open of a link makes one), those
    // waiting on the listener among them.
    std::size_t Connections();
    // Until the link has made more connections than `count`, at most the tests' patience: a
    // link opened anew connects on its own thread, and what is written before it has is lost on
    // the connection of the link before. True when it has (always on a serial line).
    bool WaitForConnectionAfter(std::size_t count);
    // What the link sent within the time.
    std::string Read(int timeoutMs);

    // From now on reads on a thread of its own, handing every chunk the link sends to `take`,
    // until StopServing (which the owner calls before the state `take` uses goes).
    void Serve(std::function<void(const std::string &)> take);
    void StopServing();

private:
    bool Connected(int timeoutMs);
    // Takes a connection waiting on the listener in place of the present one.
    void AcceptWaiting();
    // The same with the write lock held.
    void AcceptWaitingLocked();

    Kind m_kind;
    std::unique_ptr<PtyPair> m_pty;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<int> m_connection{-1};
    std::atomic<std::size_t> m_accepted{0};
    // Connections a later one replaced, closed with the channel.
    std::vector<int> m_retired;
    std::mutex m_acceptMutex;
    std::mutex m_writeMutex;
    // Under the write mutex: the pace, and when the line is free for the next byte.
    int m_bytesPerSecond = 0;
    std::chrono::steady_clock::time_point m_lineFree;
    std::atomic<bool> m_stopServing{false};
    std::thread m_server;
};
