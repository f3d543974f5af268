/*
 * Talks to a server on loopback in messages made of a header (id and element count) and typed
 * elements, with little-endian numbers. Fill appends received bytes to m_pending, and Decode takes
 * one whole message at a time off its front. The reading methods combine these two and differ in
 * when they stop: at the first message, at the close, or when nothing more is waiting. Once Fill
 * has seen the connection end, m_closed blocks further receiving until Close, which Connect also
 * calls, resets the state.
 */
#include "tests/peers/viewerclient.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

void PutLe(std::string &out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Reads a little-endian number of the given width at the position, or fails when the bytes
// end first.
bool GetLe(const std::string &in, std::size_t &at, int bytes, std::uint64_t &value)
{
    // The check comes before any change, so on failure both the position and the value stay as
    // they were.
    if (in.size() < at + static_cast<std::size_t>(bytes))
        return false;
    value = 0;
    // Runs from the last byte to the first: 34 12 gives 0x12, then 0x1234.
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(in[at + i]);
    at += static_cast<std::size_t>(bytes);
    return true;
}

std::int64_t NowMs()
{
    // The steady clock does not jump when the system time is set, so deadlines built on it hold.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}

ViewerElement ViewerElement::Number(std::uint8_t type, std::uint64_t raw)
{
    ViewerElement element;
    element.type = type;
    element.raw = raw;
    return element;
}

ViewerElement ViewerElement::Int(std::int32_t value)
{
    // The cast to 32 bits without sign keeps the upper half of raw at 0: -1 becomes
    // 0x00000000FFFFFFFF. Converted directly to 64 bits, it would fill all eight bytes with FF.
    return Number(5, static_cast<std::uint32_t>(value));
}

ViewerElement ViewerElement::Long(std::int32_t value)
{
    return Number(7, static_cast<std::uint32_t>(value));
}

ViewerElement ViewerElement::Float(float value)
{
    std::uint32_t bits = 0;
    // Copies the bit pattern instead of converting the number: 1.0f becomes 0x3F800000, not 1.
    std::memcpy(&bits, &value, 4);
    return Number(8, bits);
}

ViewerElement ViewerElement::Double(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, 8);
    return Number(9, bits);
}

ViewerElement ViewerElement::Text(const std::string &text)
{
    ViewerElement element;
    element.type = 10;
    element.bytes = text;
    return element;
}

ViewerElement ViewerElement::Buffer(const std::string &bytes)
{
    ViewerElement element;
    element.type = 11;
    element.bytes = bytes;
    return element;
}

float ViewerElement::AsFloat() const
{
    const std::uint32_t bits = AsUInt();
    float value = 0;
    std::memcpy(&value, &bits, 4);
    return value;
}

double ViewerElement::AsDouble() const
{
    double value = 0;
    std::memcpy(&value, &raw, 8);
    return value;
}

ViewerClient::~ViewerClient()
{
    Close();
}

bool ViewerClient::Connect(int port, int receiveBuffer)
{
    // Drops the old socket, its leftover bytes and the closed flag, so that a client can be
    // connected again.
    Close();
    m_handle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_handle < 0)
        return false;
    // Has to come before connect, because TCP settles its window scaling during the handshake.
    if (receiveBuffer > 0)
        ::setsockopt(m_handle, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // After a failure the socket stays in m_handle until Close, the next Connect or the destructor
    // releases it.
    return ::connect(m_handle, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
}

void ViewerClient::Close()
{
    if (m_handle >= 0)
        ::close(m_handle);
    // With the handle at -1 a second Close, such as the destructor's, closes nothing.
    m_handle = -1;
    m_closed = false;
    m_pending.clear();
}

std::string ViewerClient::EncodeHeader(std::int32_t id, std::uint32_t count)
{
    std::string out;
    PutLe(out, static_cast<std::uint32_t>(id), 4);
    PutLe(out, count, 4);
    return out;
}

std::string ViewerClient::Encode(const ViewerMessage &message)
{
    std::string out = EncodeHeader(message.id, static_cast<std::uint32_t>(message.elements.size()));
    for (const ViewerElement &element : message.elements) {
        out.push_back(static_cast<char>(element.type));
        if (element.type == 10) {
            const std::size_t n = element.bytes.size();
            // The length prefix grows with the text. 254 fits in one byte, but 255 is the marker
            // for a longer form, so 300 is written as FF 2C 01.
            if (n < 255) {
                PutLe(out, n, 1);
            } else if (n <= 65533) {
                out.push_back('\xFF');
                PutLe(out, n, 2);
            } else {
                // 65534 and 65535 take this form too, as FF FF in the two-byte place announces a
                // four-byte length. 70000 is written as FF FF FF 70 11 01 00.
                out.append("\xFF\xFF\xFF");
                PutLe(out, n, 4);
            }
            out += element.bytes;
        } else if (element.type == 11) {
            PutLe(out, element.bytes.size(), 4);
            out += element.bytes;
        } else {
            // Numbers take eight bytes whatever their type, so an Int is sent with four zero bytes
            // after its value.
            PutLe(out, element.raw, 8);
        }
    }
    return out;
}

std::optional<ViewerMessage> ViewerClient::Decode(std::string &bytes)
{
    // Decoding moves only this position. The buffer is cut after the whole message has been read,
    // so an incomplete one leaves it untouched and the next call starts again at the header.
    std::size_t at = 0;
    std::uint64_t id = 0;
    std::uint64_t count = 0;
    if (!GetLe(bytes, at, 4, id) || !GetLe(bytes, at, 4, count))
        return std::nullopt;
    ViewerMessage message;
    message.id = static_cast<std::int32_t>(static_cast<std::uint32_t>(id));
    // The count is taken as signed: 0xFFFFFFFF is -1, the loop does not run, and the message has
    // no elements.
    const auto signedCount = static_cast<std::int32_t>(static_cast<std::uint32_t>(count));
    for (std::int32_t i = 0; i < signedCount; ++i) {
        std::uint64_t type = 0;
        if (!GetLe(bytes, at, 1, type))
            return std::nullopt;
        ViewerElement element;
        element.type = static_cast<std::uint8_t>(type);
        std::uint64_t length = 0;
        if (type == 10) {
            if (!GetLe(bytes, at, 1, length))
                return std::nullopt;
            // Each marker is replaced in length by the wider number that follows it: FF 2C 01
            // reads 255 first, then 300.
            if (length == 0xFF) {
                if (!GetLe(bytes, at, 2, length))
                    return std::nullopt;
                if (length == 0xFFFF && !GetLe(bytes, at, 4, length))
                    return std::nullopt;
            }
        } else if (type == 11) {
            if (!GetLe(bytes, at, 4, length))
                return std::nullopt;
        } else if (!GetLe(bytes, at, 8, element.raw)) {
            return std::nullopt;
        }
        if (type == 10 || type == 11) {
            if (bytes.size() < at + length)
                return std::nullopt;
            element.bytes = bytes.substr(at, length);
            at += length;
        }
        message.elements.push_back(std::move(element));
    }
    bytes.erase(0, at);
    return message;
}

bool ViewerClient::Send(const ViewerMessage &message)
{
    return SendRaw(Encode(message));
}

bool ViewerClient::SendRaw(const std::string &bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, so the loop goes on from where it stopped.
        // MSG_NOSIGNAL turns a connection closed by the other end into an error return, where
        // SIGPIPE would end the test process.
        const ssize_t n = ::send(m_handle, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

bool ViewerClient::Fill(std::chrono::milliseconds timeout)
{
    if (m_handle < 0 || m_closed)
        return false;
    pollfd handle{m_handle, POLLIN, 0};
    // False can mean a time-out as well as a close; m_closed tells them apart. A close also makes
    // the socket readable, and recv then returns 0.
    if (::poll(&handle, 1, static_cast<int>(timeout.count())) <= 0)
        return false;
    char chunk[16384];
    const ssize_t n = ::recv(m_handle, chunk, sizeof chunk, 0);
    if (n <= 0) {
        m_closed = true;
        return false;
    }
    m_pending.append(chunk, static_cast<std::size_t>(n));
    return true;
}

std::optional<ViewerMessage> ViewerClient::Read(std::chrono::milliseconds timeout)
{
    const std::int64_t deadline = NowMs() + timeout.count();
    for (;;) {
        // Decoding comes before waiting, so a message already in m_pending is returned even with a
        // timeout of 0.
        if (auto message = Decode(m_pending))
            return message;
        const std::int64_t left = deadline - NowMs();
        // A negative time must not reach Fill, since poll would wait without limit. With exactly 0
        // left, the socket is still checked once.
        if (left < 0 || !Fill(std::chrono::milliseconds(left)))
            return std::nullopt;
    }
}

std::vector<ViewerMessage> ViewerClient::ReadUntilClosed(std::chrono::milliseconds timeout)
{
    const std::int64_t deadline = NowMs() + timeout.count();
    std::vector<ViewerMessage> messages;
    while (!m_closed) {
        while (auto message = Decode(m_pending))
            messages.push_back(std::move(*message));
        const std::int64_t left = deadline - NowMs();
        if (left < 0)
            break;
        // The result is not needed: a close ends the loop through m_closed, and a time-out through
        // the deadline.
        Fill(std::chrono::milliseconds(left));
    }
    // If the close was seen before this call, the loop above is skipped and the messages still in
    // m_pending are taken here.
    while (auto message = Decode(m_pending))
        messages.push_back(std::move(*message));
    return messages;
}

std::vector<ViewerMessage> ViewerClient::ReadAvailable()
{
    // A timeout of 0 makes poll return at once, so this empties the socket without waiting. A
    // message that is still incomplete stays in m_pending for a later read.
    while (Fill(std::chrono::milliseconds(0))) {
    }
    std::vector<ViewerMessage> messages;
    while (auto message = Decode(m_pending))
        messages.push_back(std::move(*message));
    return messages;
}
