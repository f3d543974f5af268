/*
 * Converts between host names, service names, IPv4 numbers and their text, and fills SocketAddress
 * from them. A SocketAddress holds its port and address in network byte order, while the free
 * functions work on host-order numbers; FromHost, HostAddress and HostPort are the crossing
 * points. Resolve joins the parts: ServiceToPort gives the port, HostToAddress the address, and
 * FromHost stores both. Comparison needs no conversion, since both sides hold the same byte order.
 */
#include "links/socketaddress.h"

#include "platform/cformat.h"
#include "platform/netinterfaces.h"
#include "platform/sockets.h"

#include <bit>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Swapping twice restores the value, so the same function serves both directions; on a big-endian
// machine the value is already in network order.
std::uint32_t ToNetwork32(std::uint32_t value)
{
    if constexpr (std::endian::native == std::endian::little)
        return __builtin_bswap32(value);
    return value;
}

std::uint16_t ToNetwork16(std::uint16_t value)
{
    if constexpr (std::endian::native == std::endian::little)
        return __builtin_bswap16(value);
    return value;
}

} // namespace

bool SocketAddress::operator==(const SocketAddress &other) const
{
    return family == other.family && port == other.port && address == other.address;
}

SocketAddress SocketAddress::FromHost(std::uint32_t hostAddress, std::uint16_t hostPort, int family)
{
    SocketAddress result;
    result.family = static_cast<std::uint16_t>(family);
    result.port = ToNetwork16(hostPort);
    result.address = ToNetwork32(hostAddress);
    return result;
}

std::uint32_t SocketAddress::HostAddress() const
{
    return ToNetwork32(address);
}

std::uint16_t SocketAddress::HostPort() const
{
    return ToNetwork16(port);
}

std::uint8_t SocketAddress::AddressByte(int index) const
{
    // Index 0 is the most significant byte: for 0x01020304 it shifts by 24 and gives 1, while
    // index 3 shifts by 0 and gives 4. The index must lie in 0 to 3.
    return static_cast<std::uint8_t>(HostAddress() >> (24 - 8 * index));
}

bool SocketAddress::Resolve(const char *host, const char *service, int family_)
{
    *this = SocketAddress();
    const std::uint16_t hostPort = ServiceToPort(service);
    std::uint32_t hostAddress = 0;
    // A null host with a port skips the lookup and keeps address 0, the wildcard when binding.
    // With neither, HostToAddress(nullptr) supplies the first local address.
    if (host || hostPort == 0) {
        const std::optional<std::uint32_t> found = HostToAddress(host);
        if (!found)
            return false;
        hostAddress = *found;
    }
    *this = FromHost(hostAddress, hostPort, family_);
    return hostAddress != 0 || hostPort != 0;
}

std::uint16_t ServiceToPort(const char *service)
{
    if (!service || !*service)
        return 0;
    if (std::isdigit(static_cast<unsigned char>(*service)))
        return static_cast<std::uint16_t>(std::strtoul(service, nullptr, 10));
    return LookUpServicePort(service);
}

std::optional<std::uint32_t> HostToAddress(const char *host)
{
    if (!host) {
        const std::vector<std::uint32_t> local = LocalIPv4Addresses();
        if (local.empty())
            return std::nullopt;
        return local.front();
    }
    std::uint32_t address = 0;
    // Numeric text is tried first, so that it needs no name lookup.
    if (ParseIPv4Text(host, &address))
        return address;
    if (LookUpHostAddress(host, &address))
        return address;
    return std::nullopt;
}

bool GetLocalHostName(char *buffer, std::size_t size)
{
    const std::string name = LocalHostName();
    if (name.empty())
        return false;
    // The extra byte is for the terminating zero. A buffer that is too small is left untouched,
    // never filled with a cut-off name.
    if (!buffer || name.size() + 1 > size) {
        errno = ENOBUFS;
        return false;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return true;
}

std::string IPv4Text(std::uint32_t address)
{
    return FormatC("%u.%u.%u.%u", (address >> 24) & 0xFF, (address >> 16) & 0xFF,
                   (address >> 8) & 0xFF, address & 0xFF);
}

bool GetLocalAddressText(char *buffer, std::size_t size)
{
    const std::optional<std::uint32_t> address = HostToAddress(nullptr);
    if (!address)
        return false;
    const std::string text = IPv4Text(*address);
    if (!buffer || text.size() + 1 > size) {
        errno = ENOBUFS;
        return false;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

std::optional<std::uint32_t> ChooseLocalAddress(std::uint32_t destination,
                                                const std::vector<std::uint32_t> &localAddresses)
{
    if (localAddresses.empty())
        return std::nullopt;
    for (const std::uint32_t local : localAddresses) {
        // Compares the upper 24 bits, whatever the interface's real netmask: 0x0A000105 and
        // 0x0A0001FE match. The first match wins; without one the last address in the list is
        // returned.
        if ((local & 0xFFFFFF00u) == (destination & 0xFFFFFF00u))
            return local;
    }
    return localAddresses.back();
}
