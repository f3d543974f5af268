#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The machine's own IPv4 interfaces, from the interface list (never from resolving the host
// name, which on many machines gives only a loopback alias). Addresses in host byte order.
struct NetInterface
{
    std::string name;
    std::uint32_t address = 0;
    std::uint32_t netmask = 0;
    bool up = false;
    bool loopback = false;
    bool broadcast = false;
};

// False, with errno set, when the list cannot be read.
bool ListNetInterfaces(std::vector<NetInterface> *interfaces);

// The addresses of the interfaces that are up, loopback first and then the others in the
// order of the list: an address on the machine itself is then chosen for a peer on the machine,
// and the last one of the list is a real network's when there is one. Empty when the list
// cannot be read.
std::vector<std::uint32_t> LocalIPv4Addresses();
