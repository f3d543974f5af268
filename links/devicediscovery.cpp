/*
 * Finds a device server by UDP broadcast and makes it the decoder link's endpoint.
 * AutoDiscoverDecoder runs FindDeviceServer first and touches the link only when that returns an
 * address. The search remembers the interfaces it queried, because the same list later decides
 * which answers count. UseDeviceServer then moves the link over in a fixed order around
 * g_DemoMode, which has to be settled before the reader starts.
 */
#include "links/devicediscovery.h"

#include "engine/options.h"
#include "engine/windowmessages.h"
#include "links/decoderlink.h"
#include "platform/messagebox.h"
#include "platform/sockets.h"

#include <cerrno>
#include <chrono>

namespace {

// Closes the discovering socket on every way out.
class DatagramSocket
{
public:
    DatagramSocket() : m_handle(CreateSocket(kFamilyIPv4, kSocketDatagram)) {}
    ~DatagramSocket()
    {
        if (m_handle != kNoSocket)
            CloseSocket(m_handle);
    }
    // A copy would close the same handle a second time.
    DatagramSocket(const DatagramSocket &) = delete;
    DatagramSocket &operator=(const DatagramSocket &) = delete;
    SocketHandle Handle() const { return m_handle; }

private:
    SocketHandle m_handle;
};

constexpr std::uint8_t kQuery[] = {0x00, 0x01, 0x00, 0xF6};

// A datagram announced as readable can be gone by the time it is read, and a signal can interrupt
// the read. Neither means that the socket has failed, so the caller waits again.
bool IsRetryable(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

} // namespace

DiscoveryPage::~DiscoveryPage() = default;

bool IsDiscoveryInterface(const NetInterface &entry)
{
    return entry.address != 0 && !entry.loopback && entry.up && entry.broadcast;
}

bool MakeDiscoveryTarget(SocketAddress &target, const NetInterface &entry,
                         std::uint16_t queryPort)
{
    if (!IsDiscoveryInterface(entry))
        return false;
    // Keeps the network bits and sets all host bits. With a mask ending in 252, a host byte of 5
    // gives (5 & 252) | 3 = 7, the last address of that small network.
    target = SocketAddress::FromHost((entry.address & entry.netmask) | ~entry.netmask, queryPort,
                                     kFamilyIPv4);
    return true;
}

bool IsOnQueriedNetwork(std::uint32_t source, const std::vector<NetInterface> &queried)
{
    // An empty list matches nothing, so when no interface was queried no answer is accepted.
    for (const NetInterface &entry : queried)
        if ((source & entry.netmask) == (entry.address & entry.netmask))
            return true;
    return false;
}

std::optional<std::uint32_t> FindDeviceServer(const DiscoveryOptions &options)
{
    DatagramSocket socket;
    if (socket.Handle() == kNoSocket || BindSocket(socket.Handle(), 0, 0) != 0)
        return std::nullopt;
    // Sending to a broadcast address is refused without it.
    SetSocketBroadcast(socket.Handle(), true);

    std::vector<NetInterface> interfaces;
    // The cut comes before the filter below, so a loopback or an interface that is down still uses
    // up one of the ten places.
    if (options.listInterfaces && options.listInterfaces(&interfaces) &&
        interfaces.size() > kDiscoveryInterfaceRoom)
        interfaces.resize(kDiscoveryInterfaceRoom);
    std::vector<NetInterface> queried;
    for (const NetInterface &entry : interfaces) {
        SocketAddress target;
        if (!MakeDiscoveryTarget(target, entry, options.queryPort))
            continue;
        queried.push_back(entry);
        SendSocketTo(socket.Handle(), kQuery, sizeof kQuery, target.HostAddress(),
                     target.HostPort());
    }

    // One deadline bounds every wait: a failed wait, a wake-up without a datagram and an
    // answer from elsewhere all wait again, for what is left of it.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(options.waitMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The cast drops fractions, so less than one millisecond left already counts as expired.
        if (left.count() <= 0)
            return std::nullopt;
        const int ready = WaitSocketReadable(socket.Handle(), static_cast<int>(left.count()));
        if (ready == 0)
            return std::nullopt;
        if (ready < 0)
            continue;
        std::uint8_t answer[kDiscoveryAnswerSize];
        std::uint32_t source = 0;
        std::uint16_t sourcePort = 0;
        const long got =
            ReceiveSocketFrom(socket.Handle(), answer, sizeof answer, &source, &sourcePort);
        // The answer's bytes are not examined, and an empty datagram counts too: the sender's
        // address alone decides.
        if (got < 0) {
            if (IsRetryable(errno))
                continue;
            return std::nullopt;
        }
        if (IsOnQueriedNetwork(source, queried))
            return source;
    }
}

void UseDeviceServer(CDecoderLink &link, DiscoveryPage *page, const DeviceServerStore &store,
                     std::uint32_t address, std::uint16_t port)
{
    const std::string text = IPv4Text(address);
    link.StopTiming();
    link.Close();
    if (page)
        page->ShowDecoderStatus();
    store.demoModeOff();
    // When the channel does not open, demo mode goes back on and the function returns early: no
    // endpoint is stored and the Recover command is not enabled.
    if (!link.OpenChannel(1, port, text, std::string())) {
        g_DemoMode = 1;
        if (page)
            page->SetDemoModeCheck(true);
        link.PostNotice(WM_DECODER_STATUS);
        ShowMessageBox("Cannot open communication channel!  Please check settings.");
        return;
    }
    // Off before the reader starts, so that its first pass reads the device, not the demo.
    g_DemoMode = 0;
    if (link.StartReader() != 0) {
        ShowMessageBox("Cannot initialize system!  Please check settings.");
        g_DemoMode = 1;
    }
    // Read back from g_DemoMode rather than set to false, since a reader that failed to start has
    // just switched it on again.
    if (page)
        page->SetDemoModeCheck(g_DemoMode.load() != 0);
    store.endpoint(text, port);
    if (page) {
        page->ShowDecoderAddress(text + ":" + std::to_string(port));
        page->EnableRecoverCommand();
    }
}

bool AutoDiscoverDecoder(CDecoderLink &link, DiscoveryPage *page, const DeviceServerStore &store,
                         const DiscoveryOptions &options)
{
    const std::optional<std::uint32_t> found = FindDeviceServer(options);
    if (!found)
        return false;
    UseDeviceServer(link, page, store, *found, options.devicePort);
    return true;
}
