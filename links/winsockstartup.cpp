#include "links/winsockstartup.h"

#include "platform/netinterfaces.h"

#include <vector>

CWinsockStartup::CWinsockStartup() = default;
CWinsockStartup::~CWinsockStartup() = default;

bool CWinsockStartup::EnumLocalAddresses()
{
    std::vector<NetInterface> interfaces;
    if (!ListNetInterfaces(&interfaces))
        return false;
    // The addresses other computers reach this one by come first; the loopback, which a viewer
    // on this computer uses, last.
    int index = 0;
    for (const bool loopback : {false, true}) {
        for (const NetInterface &entry : interfaces) {
            if (!entry.up || entry.loopback != loopback || entry.address == 0)
                continue;
            const std::uint8_t address[4] = {
                static_cast<std::uint8_t>(entry.address >> 24),
                static_cast<std::uint8_t>(entry.address >> 16),
                static_cast<std::uint8_t>(entry.address >> 8),
                static_cast<std::uint8_t>(entry.address),
            };
            if (!OnLocalAddress(index++, address))
                return true;
        }
    }
    return true;
}
