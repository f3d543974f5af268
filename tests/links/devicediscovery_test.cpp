// Discovery of a device server: the interfaces queried and their broadcast targets, the first
// answer from a queried network, and what the link and the settings become. The searches on
// this machine use its loopback with a stand-in interface list; the searches with the real
// interface list run inside private network namespaces.

#include "links/devicediscovery.h"
#include "links/winsockstartup.h"
#include "options/optiontable.h"
#include "tests/links/linkfixture.h"
#include "tests/support/netnamespaces.h"
#include "tests/peers/deviceserverpeer.h"

#include <chrono>
#include <sstream>

namespace {

using namespace std::chrono_literals;

std::uint32_t Ip(const std::string &text)
{
    // Initialised so that the return never reads an indeterminate value: EXPECT_TRUE records a
    // failed parse and runs on.
    std::uint32_t address = 0;
    EXPECT_TRUE(ParseIPv4Text(text, &address)) << text;
    return address;
}

NetInterface Interface(const std::string &address, const std::string &mask, bool up = true,
                       bool broadcast = true, bool loopback = false)
{
    NetInterface entry;
    entry.name = "test0";
    entry.address = Ip(address);
    entry.netmask = Ip(mask);
    entry.up = up;
    entry.broadcast = broadcast;
    entry.loopback = loopback;
    return entry;
}

// What the Setup page was told, as lines.
class RecordingPage : public DiscoveryPage
{
public:
    void ShowDecoderStatus() override { calls.push_back("status"); }
    void SetDemoModeCheck(bool on) override { calls.push_back(on ? "demo=1" : "demo=0"); }
    void ShowDecoderAddress(const std::string &text) override { calls.push_back("address=" + text); }
    void EnableRecoverCommand() override { calls.push_back("recover"); }
    // One entry per call in the order made, so comparing the whole vector also catches a missing,
    // repeated or misplaced call.
    std::vector<std::string> calls;
};

class Discovery : public LinkFixture
{
protected:
    Discovery()
    {
        link.m_decoderType = DecoderZarn;
        // The device carries a decoder's stream: lines "<sequence> <transponder>".
        StandIn(DecoderZarn, [this](CDecoderLink &self) {
            // Ends when ReadByte gives anything but 1. A line cut off there stays in m_line
            // without being handed off.
            char byte = 0;
            while (self.ReadByte(&byte) == 1) {
                if (byte != '\n') {
                    m_line += byte;
                    continue;
                }
                // For "1 4711" the sequence becomes 1 and the transponder 4711; a field that is
                // missing stays 0.
                std::istringstream fields(m_line);
                std::uint32_t seq = 0, tx = 0;
                fields >> seq >> tx;
                // The line carries just two numbers. The rest is fixed or derived from the
                // sequence, so sequence 1 puts 1000 in the fourth place.
                self.HandOffCrossing({seq, tx, 0, 1000 * seq, 50, 60, 1});
                // Without this the next line would be appended to this one and the same two
                // numbers read again.
                m_line.clear();
            }
        });
    }

    // The loopback as the one interface of a network of its own.
    DiscoveryOptions OnLoopback(const DeviceServerPeer &device, const std::string &mask)
    {
        // The peers used with this are built with ports 0, 0, so the ports they ended up with are
        // asked of them and replace the defaults.
        DiscoveryOptions options;
        options.queryPort = device.QueryPort();
        options.devicePort = device.StreamPort();
        options.listInterfaces = [mask](std::vector<NetInterface> *list) {
            *list = {Interface("127.0.0.1", mask)};
            return true;
        };
        return options;
    }

    // Sends one line with sequence 1 once the link has connected, and waits for it in the log. The
    // log must be empty beforehand: with an older entry in it the wait would end at once and that
    // entry would be compared.
    bool CrossingArrives(DeviceServerPeer &device, std::uint32_t tx)
    {
        if (!device.WaitForClient(kPatience))
            return false;
        device.Send("1 " + std::to_string(tx) + "\n");
        return WaitUntil([&] { return !Logged().empty(); }) &&
               Logged().back().m_txId == static_cast<std::int32_t>(tx);
    }

    RecordingPage page;

private:
    std::string m_line;
};

// Two private networks joined by a cable: the program's and the device's.
class NamespaceDiscovery : public Discovery
{
protected:
    void SetUp() override
    {
        // The skip and the failed assertions return from SetUp, and gtest then leaves out the test
        // body, so no test runs with an empty namespace name.
        if (!spaces.Unavailable().empty())
            GTEST_SKIP() << "Network namespaces are not allowed here, so discovery is not "
                            "tried on a network of its own: "
                         << spaces.Unavailable();
        program = spaces.Add();
        device = spaces.Add();
        ASSERT_FALSE(program.empty());
        ASSERT_FALSE(device.empty());
    }

    NetNamespaces spaces;
    std::string program;
    std::string device;
};

} // namespace

TEST(DiscoveryTargets, EligibleInterfacesAndTheirBroadcastAddress)
{
    // The target is compared just when queried is true, so the refused rows leave it empty.
    struct Case
    {
        NetInterface entry;
        bool queried;
        std::string target;
    };
    const Case cases[] = {
        {Interface("192.168.1.20", "255.255.255.0"), true, "192.168.1.255"},
        {Interface("10.20.30.40", "255.255.0.0"), true, "10.20.255.255"},
        {Interface("172.16.5.9", "255.255.255.252"), true, "172.16.5.11"},
        {Interface("192.168.1.20", "255.255.255.0", false), false, ""},
        {Interface("192.168.1.20", "255.255.255.0", true, false), false, ""},
        {Interface("127.0.0.1", "255.0.0.0", true, true, true), false, ""},
        {Interface("0.0.0.0", "255.255.255.0"), false, ""},
    };
    for (const Case &c : cases) {
        // Declared inside the loop so that no case sees the address set by the one before.
        SocketAddress target;
        EXPECT_EQ(MakeDiscoveryTarget(target, c.entry), c.queried) << IPv4Text(c.entry.address);
        if (c.queried) {
            EXPECT_EQ(IPv4Text(target.HostAddress()), c.target);
            EXPECT_EQ(target.HostPort(), 30718);
        }
    }
}

TEST(DiscoveryTargets, AnswersCountOnlyFromAQueriedNetwork)
{
    const std::vector<NetInterface> queried = {Interface("192.168.1.20", "255.255.255.0"),
                                               Interface("10.0.0.5", "255.0.0.0")};
    EXPECT_TRUE(IsOnQueriedNetwork(Ip("192.168.1.77"), queried));
    EXPECT_TRUE(IsOnQueriedNetwork(Ip("10.200.1.1"), queried));
    EXPECT_FALSE(IsOnQueriedNetwork(Ip("192.168.2.77"), queried));
    EXPECT_FALSE(IsOnQueriedNetwork(Ip("8.8.8.8"), queried));
    EXPECT_FALSE(IsOnQueriedNetwork(Ip("192.168.1.77"), {}));
}

TEST_F(Discovery, FoundDeviceBecomesTheDecoderEndpoint)
{
    // The running mode and the stored one both start at 1, so the zeros expected below have to
    // come from the discovery.
    g_DemoMode = 1;
    WriteSettingDword(kSettingsRoot, "Miscl", "DemoMode", 1);
    DeviceServerPeer device(0, 0);
    ASSERT_TRUE(device.IsListening());
    DiscoveryOptions options = OnLoopback(device, "255.0.0.0");
    EXPECT_TRUE(AutoDiscoverDecoder(link, &page, DeviceServerOptions(), options));

    // The length is given because the query starts with a zero byte: built from the literal alone,
    // the string would be empty. The vector with one element also checks that a single query went
    // out.
    EXPECT_EQ(device.QueryBytes(), std::vector<std::string>{std::string("\x00\x01\x00\xF6", 4)});
    EXPECT_EQ(link.m_channel.load(), 1);
    EXPECT_TRUE(link.IsReaderRunning());
    EXPECT_EQ(g_DemoMode.load(), 0u);
    // The default 9 is neither on nor off, so a missing setting cannot pass for 0.
    EXPECT_EQ(ReadSettingDword(kSettingsRoot, "Miscl", "DemoMode", 9), 0u);
    EXPECT_EQ(ReadSettingDword(kSettingsRoot, "ZARN", "IPPort", 0), device.StreamPort());
    EXPECT_EQ(ReadSettingString(kSettingsRoot, "ZARN", "IPAddress", ""), "127.0.0.1");
    const std::string shown = "address=127.0.0.1:" + std::to_string(device.StreamPort());
    EXPECT_EQ(page.calls, (std::vector<std::string>{"status", "demo=0", shown, "recover"}));
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_TRUE(CrossingArrives(device, 4711));
}

TEST_F(Discovery, AnswerFromAnotherNetworkIsPassedOver)
{
    // The loopback as the network 127.0.0.1/32: 127.0.0.2 is not on it.
    DeviceServerPeer device(0, 0);
    // The outsider answers first, so a search that took the first answer of all would return
    // 127.0.0.2.
    device.AnswerFrom({Ip("127.0.0.2"), Ip("127.0.0.1")});
    EXPECT_EQ(FindDeviceServer(OnLoopback(device, "255.255.255.255")), Ip("127.0.0.1"));

    DeviceServerPeer stranger(0, 0);
    stranger.AnswerFrom({Ip("127.0.0.2")});
    DiscoveryOptions options = OnLoopback(stranger, "255.255.255.255");
    // No acceptable answer will come, so the search lasts as long as its limit.
    options.waitMs = 300;
    EXPECT_FALSE(AutoDiscoverDecoder(link, &page, DeviceServerOptions(), options));
    // The query did reach the peer, so the failure comes from refusing its answer and not from a
    // query that was lost.
    EXPECT_EQ(stranger.Queries(), 1);
    EXPECT_FALSE(link.IsOpen());
    // A search that finds nothing leaves the page alone; not even the status is refreshed.
    EXPECT_TRUE(page.calls.empty());
}

TEST_F(Discovery, OnlyTheLoopbackSendsNoQuery)
{
    DeviceServerPeer device(0, 0);
    DiscoveryOptions options = OnLoopback(device, "255.0.0.0");
    // Replaces the list from OnLoopback with the same address, now flagged as loopback.
    options.listInterfaces = [](std::vector<NetInterface> *list) {
        *list = {Interface("127.0.0.1", "255.0.0.0", true, true, true)};
        return true;
    };
    options.waitMs = 300;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(AutoDiscoverDecoder(link, &page, DeviceServerOptions(), options));
    // The wait is served in full even with no query sent. The bound is 10 ms under the limit to
    // allow for a timer that ends a little early.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 290ms);
    EXPECT_EQ(device.Queries(), 0);
    EXPECT_TRUE(page.calls.empty());
}

TEST_F(Discovery, DeviceThatCannotBeReachedLeavesDemoModeOn)
{
    // An endpoint unlike the one that will be found, so that a found address left in the settings
    // would show.
    WriteSettingString(kSettingsRoot, "ZARN", "IPAddress", "10.0.0.9");
    WriteSettingDword(kSettingsRoot, "ZARN", "IPPort", 5000);
    DeviceServerPeer device(0, 0);
    DiscoveryOptions options = OnLoopback(device, "255.0.0.0");
    // Nothing listens there.
    DeviceServerPeer closed(0, 0);
    // The query still goes to the first peer, so the search succeeds and the failure falls on
    // opening the stream.
    options.devicePort = closed.QueryPort();
    // True says that a device answered, not that the link to it opened.
    EXPECT_TRUE(AutoDiscoverDecoder(link, &page, DeviceServerOptions(), options));

    EXPECT_FALSE(link.IsOpen());
    EXPECT_EQ(g_DemoMode.load(), 1u);
    // The running mode and the stored one differ on this path: 1 in g_DemoMode, 0 in the settings.
    EXPECT_EQ(ReadSettingDword(kSettingsRoot, "Miscl", "DemoMode", 9), 0u);
    EXPECT_EQ(ReadSettingString(kSettingsRoot, "ZARN", "IPAddress", ""), "10.0.0.9");
    EXPECT_EQ(ReadSettingDword(kSettingsRoot, "ZARN", "IPPort", 0), 5000u);
    // The address and the recover command are absent, as they follow a link that opened.
    EXPECT_EQ(page.calls, (std::vector<std::string>{"status", "demo=1"}));
    EXPECT_EQ(window.Count(WM_DECODER_STATUS), 1);
    EXPECT_EQ(boxes.Texts(),
              std::vector<std::string>{"Cannot open communication channel!  Please check settings."});
}

TEST_F(NamespaceDiscovery, DeviceOnTheNetworkIsFoundByBroadcast)
{
    // With /24 the program's end broadcasts to 10.77.1.255.
    ASSERT_TRUE(spaces.Connect(program, "10.77.1.1/24", device, "10.77.1.2/24"));
    // A second device answers after the first, and a stranger from another network before
    // both; the way back to it is there, so its answer does arrive.
    ASSERT_TRUE(spaces.AddAddress(device, "10.77.1.3/24"));
    ASSERT_TRUE(spaces.AddAddress(device, "10.99.0.2/24"));
    ASSERT_TRUE(spaces.AddRoute(program, "10.99.0.0/24"));
    std::unique_ptr<DeviceServerPeer> server;
    // A socket belongs to the namespace it was created in and stays there, so the peer is built
    // inside the device's namespace and can be used from outside afterwards.
    ASSERT_TRUE(NetNamespaces::RunIn(device, [&] {
        server = std::make_unique<DeviceServerPeer>(kDiscoveryPort, kDeviceServerPort);
    }));
    ASSERT_TRUE(server->IsListening());
    server->AnswerFrom({Ip("10.99.0.2"), Ip("10.77.1.2"), Ip("10.77.1.3")});

    g_DemoMode = 1;
    bool found = false;
    // Without options the search uses its default ports, wait and interface list. The result of
    // RunIn tells whether the call ran there, so the search's own result travels through found.
    ASSERT_TRUE(NetNamespaces::RunIn(program, [&] { found = AutoDiscoverDecoder(link, &page, DeviceServerOptions()); }));
    ASSERT_TRUE(found);
    EXPECT_EQ(server->Queries(), 1);
    EXPECT_EQ(ReadSettingString(kSettingsRoot, "ZARN", "IPAddress", ""), "10.77.1.2");
    // Spelled out instead of using kDeviceServerPort, so a change of the constant fails here.
    EXPECT_EQ(ReadSettingDword(kSettingsRoot, "ZARN", "IPPort", 0), 10001u);
    EXPECT_EQ(ReadSettingDword(kSettingsRoot, "Miscl", "DemoMode", 9), 0u);
    EXPECT_EQ(g_DemoMode.load(), 0u);
    EXPECT_EQ(page.calls, (std::vector<std::string>{"status", "demo=0", "address=10.77.1.2:10001",
                                                    "recover"}));
    EXPECT_TRUE(CrossingArrives(*server, 815));
    // The server is a local of this test and goes before the fixture's link, so the link is closed
    // while its peer still exists.
    link.Close();
}

// The search waits its three seconds for an answer, not less, and then gives up (twenty seconds
// would be a search that never ends).
TEST_F(NamespaceDiscovery, OnlyTheLoopbackFindsNothingWithinTheWait)
{
    WriteSettingDword(kSettingsRoot, "Miscl", "DemoMode", 1);
    // Starts as true so that the false expected below has to come from the search.
    bool found = true;
    const auto start = std::chrono::steady_clock::now();
    // Connect was not called, so this namespace has no cable to the other one.
    ASSERT_TRUE(NetNamespaces::RunIn(program, [&] { found = AutoDiscoverDecoder(link, &page, DeviceServerOptions()); }));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(found);
    EXPECT_GE(took, 2900ms);
    EXPECT_LT(took, 20s);
    EXPECT_FALSE(link.IsOpen());
    EXPECT_TRUE(page.calls.empty());
    EXPECT_EQ(ReadSettingDword(kSettingsRoot, "Miscl", "DemoMode", 9), 1u);
}

namespace {

// Records each address passed to OnLocalAddress as "index:a.b.c.d" and ends the listing by
// returning false once enough have been seen.
class AddressList : public CWinsockStartup
{
public:
    explicit AddressList(int keepGoingFor) : m_keepGoingFor(keepGoingFor) {}
    std::vector<std::string> seen;

protected:
    bool OnLocalAddress(int index, const std::uint8_t address[4]) override
    {
        seen.push_back(std::to_string(index) + ":" + std::to_string(address[0]) + "." +
                       std::to_string(address[1]) + "." + std::to_string(address[2]) + "." +
                       std::to_string(address[3]));
        // The address is stored before the comparison. With a limit of 1 the first call compares 1
        // < 1, which is false, so that address is kept and the listing ends; a limit of 0 would
        // keep one as well.
        return static_cast<int>(seen.size()) < m_keepGoingFor;
    }

private:
    int m_keepGoingFor;
};

} // namespace

TEST_F(NamespaceDiscovery, LocalAddressesAreListedInOrderUntilTheListerStops)
{
    ASSERT_TRUE(spaces.Connect(program, "10.77.1.1/24", device, "10.77.1.2/24"));
    ASSERT_TRUE(spaces.AddAddress(program, "192.168.40.7/24"));
    AddressList all(99);
    AddressList first(1);
    ASSERT_TRUE(NetNamespaces::RunIn(program, [&] {
        EXPECT_TRUE(all.EnumLocalAddresses());
        // A listing cut short by its lister still counts as a success.
        EXPECT_TRUE(first.EnumLocalAddresses());
    }));
    // The index counts the listed addresses from 0, and the loopback comes last.
    EXPECT_EQ(all.seen, (std::vector<std::string>{"0:10.77.1.1", "1:192.168.40.7", "2:127.0.0.1"}));
    EXPECT_EQ(first.seen, std::vector<std::string>{"0:10.77.1.1"});
}
