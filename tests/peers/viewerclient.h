#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A viewer client for the tests, speaking the viewer wire form over loopback on its own (it
// shares no code with the program): little-endian id and element count, then per element a
// type byte and its payload.

struct ViewerElement
{
    std::uint8_t type = 10;
    // The 8 bytes that follow a number's type byte, as a little-endian integer.
    std::uint64_t raw = 0;
    // The characters of a string, the bytes of a buffer.
    std::string bytes;

    static ViewerElement Number(std::uint8_t type, std::uint64_t raw);
    static ViewerElement Int(std::int32_t value);
    static ViewerElement Long(std::int32_t value);
    static ViewerElement Float(float value);
    static ViewerElement Double(double value);
    static ViewerElement Text(const std::string &text);
    static ViewerElement Buffer(const std::string &bytes);

    std::int32_t AsInt() const { return static_cast<std::int32_t>(raw & 0xFFFFFFFFu); }
    std::uint32_t AsUInt() const { return static_cast<std::uint32_t>(raw & 0xFFFFFFFFu); }
    float AsFloat() const;
    double AsDouble() const;
};

struct ViewerMessage
{
    std::int32_t id = 0;
    std::vector<ViewerElement> elements;
};

class ViewerClient
{
public:
    ViewerClient() = default;
    ~ViewerClient();
    ViewerClient(const ViewerClient &) = delete;
    ViewerClient &operator=(const ViewerClient &) = delete;

    // A receive buffer of the given size (0: the system's) makes a client that stops reading
    // fill up quickly.
    bool Connect(int port, int receiveBuffer = 0);
    void Close();

    static std::string Encode(const ViewerMessage &message);
    // The id and element count that start a message, for a peer that sends what it likes after.
    static std::string EncodeHeader(std::int32_t id, std::uint32_t count);
    // One message from the front of the bytes, erased from them; nothing while incomplete.
    static std::optional<ViewerMessage> Decode(std::string &bytes);

    bool Send(const ViewerMessage &message);
    bool SendRaw(const std::string &bytes);

    // The next whole message, waiting up to the time.
    std::optional<ViewerMessage> Read(std::chrono::milliseconds timeout);
    // Every message until the server has closed the connection or the time is up.
    std::vector<ViewerMessage> ReadUntilClosed(std::chrono::milliseconds timeout);
    // Messages that have arrived, without waiting.
    std::vector<ViewerMessage> ReadAvailable();
    bool IsClosedByServer() const { return m_closed; }

private:
    bool Fill(std::chrono::milliseconds timeout);

    int m_handle = -1;
    bool m_closed = false;
    std::string m_pending;
};
