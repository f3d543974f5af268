#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// An IPv4 socket address in the 16-byte layout of the socket interface: family, port and
// address in network byte order, eight bytes of zero padding.
struct SocketAddress
{
    std::uint16_t family = 0;
    std::uint16_t port = 0;
    std::uint32_t address = 0;
    std::uint8_t zero[8] = {};

    // Family, port and address; the padding does not count.
    bool operator==(const SocketAddress &other) const;
    bool IsEmpty() const { return address == 0 && port == 0; }

    // Clears the whole address, takes the port of the service and the host's address (any
    // local address when no host is given and the port is not 0). False when neither address
    // nor port results, and when a host is given that cannot be found.
    bool Resolve(const char *host, const char *service, int family);

    static SocketAddress FromHost(std::uint32_t hostAddress, std::uint16_t hostPort, int family);
    std::uint32_t HostAddress() const;
    std::uint16_t HostPort() const;
    // The four bytes of the address, most significant first.
    std::uint8_t AddressByte(int index) const;
};
static_assert(sizeof(SocketAddress) == 16);

constexpr std::uint32_t kBroadcastAddress = 0xFFFFFFFF;

// A service text that begins with a digit is a decimal port; anything else is looked up in
// the service database. 0 when neither gives a port.
std::uint16_t ServiceToPort(const char *service);

// The address of a host, in host byte order: a null host means this machine (its first local
// address); dotted-decimal text is taken as it stands, "255.255.255.255" included; any other
// text is looked up by name. Empty when the name cannot be found: such a host is an error of
// the settings, and must not become the broadcast address.
std::optional<std::uint32_t> HostToAddress(const char *host);

// The machine's host name, copied with its terminating zero when it fits the buffer; false
// (errno ENOBUFS) when it does not.
bool GetLocalHostName(char *buffer, std::size_t size);

// An address in host byte order as dotted-decimal text.
std::string IPv4Text(std::uint32_t address);

// The machine's first local address as "%u.%u.%u.%u".
bool GetLocalAddressText(char *buffer, std::size_t size);

// The local address to send from towards a destination: the first on the destination's /24
// network, else the last of the list; empty when the list is.
std::optional<std::uint32_t> ChooseLocalAddress(std::uint32_t destination,
                                                const std::vector<std::uint32_t> &localAddresses);
