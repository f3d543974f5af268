// Apart from sockets.cpp: the system's own TCP header (the one with every field of the
// connection's statistics) cannot be included together with the C library's.

#include "platform/sockets.h"

#include <cstddef>

#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

bool ReadTcpDelivery(SocketHandle socket, TcpDelivery &delivery)
{
    tcp_info info{};
    socklen_t length = sizeof info;
    if (getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &length) != 0)
        return false;
    const auto has = [length](std::size_t offset, std::size_t size) {
        return static_cast<std::size_t>(length) >= offset + size;
    };
    if (!has(offsetof(tcp_info, tcpi_bytes_acked), sizeof info.tcpi_bytes_acked))
        return false;
    delivery.bytesAcked = info.tcpi_bytes_acked;
    delivery.windowKnown = has(offsetof(tcp_info, tcpi_snd_wnd), sizeof info.tcpi_snd_wnd);
    delivery.peerWindow = delivery.windowKnown ? info.tcpi_snd_wnd : 0;
    return true;
}
