#pragma once

#include <cstdint>

// The base of a page that lists the computer's own IPv4 addresses. Sockets need no start-up
// on this platform, so construction cannot fail.
class CWinsockStartup
{
public:
    CWinsockStartup();
    virtual ~CWinsockStartup();

    // Calls OnLocalAddress with the index (from 0) and the address (most significant byte
    // first) of each interface that is up, in the order of the interface list with the loopback
    // last, until it returns false. False when the list cannot be read.
    bool EnumLocalAddresses();

protected:
    virtual bool OnLocalAddress(int index, const std::uint8_t address[4]) = 0;
};
