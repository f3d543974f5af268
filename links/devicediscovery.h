#pragma once

#include "links/socketaddress.h"
#include "platform/netinterfaces.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CDecoderLink;

// A decoder behind a serial-to-Ethernet device server on the local network: the server
// answers a UDP query sent to the directed broadcast address of each local network, and
// carries the decoder's byte stream on a TCP port.
constexpr std::uint16_t kDiscoveryPort = 30718;
constexpr std::uint16_t kDeviceServerPort = 10001;
constexpr int kDiscoveryWaitMs = 3000;
// The interface list is read into room for this many entries.
constexpr std::size_t kDiscoveryInterfaceRoom = 10;
constexpr std::size_t kDiscoveryAnswerSize = 512;

// An interface is queried when its address is not 0, it is not the loopback, and it is up
// and broadcast-capable.
bool IsDiscoveryInterface(const NetInterface &entry);
// For an interface that is queried, its directed broadcast address on the query port.
bool MakeDiscoveryTarget(SocketAddress &target, const NetInterface &entry,
                         std::uint16_t queryPort = kDiscoveryPort);
// Only a device on the network of an interface that was queried is taken: an answer from
// anywhere else is not from a device of this network.
bool IsOnQueriedNetwork(std::uint32_t source, const std::vector<NetInterface> &queried);

// What the Setup page shows of a discovery; it implements these.
class DiscoveryPage
{
public:
    virtual ~DiscoveryPage();
    virtual void ShowDecoderStatus() = 0;
    virtual void SetDemoModeCheck(bool on) = 0;
    // "<address>:10001"
    virtual void ShowDecoderAddress(const std::string &text) = 0;
    // The main window's menu command 32826 "Recover".
    virtual void EnableRecoverCommand() = 0;
};

struct DiscoveryOptions
{
    std::uint16_t queryPort = kDiscoveryPort;
    std::uint16_t devicePort = kDeviceServerPort;
    int waitMs = kDiscoveryWaitMs;
    std::function<bool(std::vector<NetInterface> *)> listInterfaces = ListNetInterfaces;
};

// Sends the query (00 01 00 F6) on every interface that is queried and waits, at most the wait time in all,
// for the first answer from a device on a queried network: its address, or none.
std::optional<std::uint32_t> FindDeviceServer(const DiscoveryOptions &options = {});

// Where a device found is stored, handed in by the caller that holds the settings: demo mode
// stored off before the link opens, and the device's address and port once its reader runs.
struct DeviceServerStore
{
    std::function<void()> demoModeOff;
    std::function<void(const std::string &address, std::uint16_t port)> endpoint;
};

// The device found becomes the decoder link's endpoint: timing stops and the link closes,
// demo mode goes off (in the settings too), the link opens TCP to the device and its reader
// starts; the address and port are stored. A device that cannot be reached, or a reader that
// cannot start, is shown and leaves the program in demo mode.
void UseDeviceServer(CDecoderLink &link, DiscoveryPage *page, const DeviceServerStore &store,
                     std::uint32_t address, std::uint16_t port = kDeviceServerPort);

// The Setup page's "Auto Discover": both of the above. True when a device answered. The user
// interface waits with it, at most the wait time.
bool AutoDiscoverDecoder(CDecoderLink &link, DiscoveryPage *page, const DeviceServerStore &store,
                         const DiscoveryOptions &options = {});
