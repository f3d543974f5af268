/*
 * Lists the system's IPv4 interface entries and derives from them the addresses of those that are
 * up.
 */
#include "platform/netinterfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

bool ListNetInterfaces(std::vector<NetInterface> *interfaces)
{
    // Cleared before the call, so that a failure leaves the caller an empty list and not old
    // entries.
    interfaces->clear();
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    for (const ifaddrs *entry = list; entry; entry = entry->ifa_next) {
        // An entry may carry no address at all, and an interface with several IPv4 addresses
        // yields one entry for each.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        NetInterface found;
        found.name = entry->ifa_name ? entry->ifa_name : "";
        found.address = ntohl(reinterpret_cast<const sockaddr_in *>(entry->ifa_addr)->sin_addr.s_addr);
        if (entry->ifa_netmask)
            found.netmask =
                ntohl(reinterpret_cast<const sockaddr_in *>(entry->ifa_netmask)->sin_addr.s_addr);
        found.up = (entry->ifa_flags & IFF_UP) != 0;
        found.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
        found.broadcast = (entry->ifa_flags & IFF_BROADCAST) != 0;
        interfaces->push_back(found);
    }
    freeifaddrs(list);
    return true;
}

std::vector<std::uint32_t> LocalIPv4Addresses()
{
    std::vector<NetInterface> interfaces;
    std::vector<std::uint32_t> addresses;
    if (!ListNetInterfaces(&interfaces))
        return addresses;
    // Two passes put loopback first and keep the list's order within each group: eth0, lo, wlan0
    // comes out as lo, eth0, wlan0.
    for (const bool wantLoopback : {true, false}) {
        for (const NetInterface &entry : interfaces) {
            if (entry.up && entry.address != 0 && entry.loopback == wantLoopback)
                addresses.push_back(entry.address);
        }
    }
    return addresses;
}
