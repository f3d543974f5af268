/*
 * Turns a channel's events and received data into text for its owner, and posts each event to it
 * as a message. The handlers run on the worker thread, so the owner pointer is atomic and may be
 * null. In server mode with address prefixes, a received datagram is also relayed to all known
 * peers.
 */
#include "links/socketsession.h"

#include "platform/cformat.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kAddressSize = static_cast<int>(sizeof(SocketAddress));

} // namespace

SocketTextOwner::~SocketTextOwner() = default;

CSocketSession::CSocketSession() = default;

CSocketSession::~CSocketSession()
{
    // Before the session part goes: the worker may be calling its handlers.
    StopWorker();
}

std::string CSocketSession::EventText(int code)
{
    switch (code) {
    case ConnectionEstablished:
        return "Connection Established\r\n";
    case ConnectionFailed:
        return "Connection Failed\r\n";
    case ConnectionAbandoned:
        return "Connection Abandonned\r\n";
    case ZeroLengthMessage:
        return "Zero Length Message\r\n";
    default:
        return {};
    }
}

void CSocketSession::OnData(const std::uint8_t *data, int length)
{
    SocketAddress from;
    if (IsAddressPrefix()) {
        std::uint8_t copy[kAddressSize + kWorkerBufferSize];
        // Bounds the copy by the buffer, which matches the largest receive of the worker, 276
        // bytes.
        const int taken = std::min(length, static_cast<int>(sizeof copy));
        std::memcpy(copy, data, static_cast<std::size_t>(taken));
        std::memcpy(&from, copy, sizeof from);
        if (IsServerMode()) {
            // Addressed to everyone: the datagram goes on to every peer.
            SocketAddress everyone = from;
            everyone.address = kBroadcastAddress;
            std::memcpy(copy, &everyone, sizeof everyone);
            // The time-out of 0 keeps the worker from waiting here. The sender is among the peers
            // and gets its own datagram back.
            Send(copy, taken, 0);
        }
        AppendReceived(from, copy + kAddressSize, taken - kAddressSize);
        return;
    }
    AppendReceived(from, data, length);
}

void CSocketSession::AppendReceived(const SocketAddress &from, const std::uint8_t *data,
                                    int length)
{
    const auto *text = reinterpret_cast<const char *>(data);
    // Text ends at the first zero byte: 7 bytes "abc", zero, "def" give "abc".
    const std::size_t size = strnlen(text, static_cast<std::size_t>(std::max(length, 0)));
    std::string line;
    if (!from.IsEmpty())
        line = FormatC("%u.%u.%u.%u (%d)>", from.AddressByte(0), from.AddressByte(1),
                       from.AddressByte(2), from.AddressByte(3), from.HostPort());
    line.append(text, size);
    AppendOwnerText(line);
}

void CSocketSession::AppendOwnerText(const std::string &text)
{
    if (auto *owner = dynamic_cast<SocketTextOwner *>(m_pOwner.load()))
        owner->AppendSocketText(text);
}

void CSocketSession::OnChannelEvent(int code)
{
    MessageTarget *owner = m_pOwner.load();
    if (!owner || !IsMessageTargetRegistered(owner))
        return;
    const std::string text = EventText(code);
    if (!text.empty())
        AppendOwnerText(text);
    // The message carries the session's address, so the session has to outlive its handling if the
    // owner uses it.
    PostAppMessage(owner, WM_SOCKET_EVENT, static_cast<WPARAM>(code),
                   reinterpret_cast<LPARAM>(this));
}
