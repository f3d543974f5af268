// tavrick-sh's bus decoder and discovery commands as the operator runs them: the bus
// interface on a pseudo-terminal, the device server on a private network.

#include "tests/peers/deviceserverpeer.h"
#include "tests/peers/hxabuspeer.h"
#include "tests/support/netnamespaces.h"
#include "tests/support/patience.h"
#include "tests/support/shellprocess.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The lines up to and including the one wanted (all of them when it does not come).
std::vector<std::string> LinesUntil(ShellProcess &shell, const std::string &wanted)
{
    std::vector<std::string> lines;
    for (std::string line = shell.ReadLine(); !line.empty(); line = shell.ReadLine()) {
        lines.push_back(line);
        if (line == wanted)
            break;
    }
    return lines;
}

} // namespace

TEST(HxaShell, SessionStatesCrossingsAndRecovery)
{
    TempDir dir;
    HxaBusPeer bus("HXABUS01", 4321, 1234, 2345);
    ShellProcess shell(TAVRICK_SH, dir);
    ASSERT_TRUE(shell.Started());
    shell.Send("set SerialPorts COM5 " + bus.PortPath());
    shell.Send("setnum Miscl DecoderType 0\nsetnum Miscl ComPort 5\nopen");
    EXPECT_EQ(LinesStarting(LinesUntil(shell, "STATE hxa=6"), "STATE"),
              (std::vector<std::string>{"STATE hxa=1", "STATE hxa=6"}));

    shell.Send("start");
    EXPECT_EQ(LinesStarting(LinesUntil(shell, "STATE hxa=9"), "STATE"),
              (std::vector<std::string>{"STATE hxa=11", "STATE hxa=2", "STATE hxa=3", "STATE hxa=4",
                                        "STATE hxa=5", "STATE hxa=7", "STATE hxa=8",
                                        "STATE hxa=9"}));
    bus.StoreRecord(1234, {0x800000 + 77, 48000, 90, 12});
    LinesUntil(shell, "POST WM_DECODER_PASSINGS 0 0");
    shell.Send("passings");
    EXPECT_EQ(LinesUntil(shell, "END"),
              (std::vector<std::string>{"D0 seq=0 tx=77 ticks=48000 hits=12 power=90 loop=1",
                                        "END"}));
    // Stopped with a crossing stored, the decoder may ask the session whether to recover it
    // before the operator does (the prompt of the start-up is still pending): the operator
    // says no there, and recovers through Recover.
    shell.Send("answer no");
    shell.Send("stop");
    LinesUntil(shell, "STATE hxa=6");

    // Recovering after a restart, with the race data cleared: every record of the decoder is
    // fetched again.
    bus.StoreRecord(1234, {78, 64000, 91, 13});
    shell.Send("recover 5 clear");
    const auto recovery = LinesUntil(shell, "STATE hxa=9");
    EXPECT_EQ(LinesStarting(recovery, "RECOVER"), std::vector<std::string>{"RECOVER flag=1 nextseq=0"});
    // A status the decoder sent while it still ran may have settled the stored-data question
    // (state 0) before the recovery began.
    std::vector<std::string> states = LinesStarting(recovery, "STATE");
    if (!states.empty() && states.front() == "STATE hxa=0")
        states.erase(states.begin());
    EXPECT_EQ(states, (std::vector<std::string>{"STATE hxa=12", "STATE hxa=13", "STATE hxa=9"}));
    LinesUntil(shell, "POST WM_DECODER_PASSINGS 0 0");
    shell.Send("passings");
    EXPECT_EQ(LinesUntil(shell, "END"),
              (std::vector<std::string>{"D0 seq=0 tx=77 ticks=48000 hits=12 power=90 loop=1",
                                        "D1 seq=1 tx=78 ticks=64000 hits=13 power=91 loop=1",
                                        "END"}));
    shell.Send("recover x");
    EXPECT_EQ(shell.ReadLine(), "ERROR usage=recover_N_[clear]");
    shell.Send("close\nquit");
    EXPECT_EQ(shell.Wait(), 0);
}

TEST(HxaShell, DiscoverFindsTheDeviceServerOnItsNetwork)
{
    NetNamespaces spaces;
    if (!spaces.Unavailable().empty())
        GTEST_SKIP() << "Network namespaces are not allowed here, so discover is not tried on "
                        "a network of its own: "
                     << spaces.Unavailable();
    const std::string program = spaces.Add();
    const std::string device = spaces.Add();
    ASSERT_TRUE(spaces.Connect(program, "10.77.2.1/24", device, "10.77.2.2/24"));
    std::unique_ptr<DeviceServerPeer> server;
    ASSERT_TRUE(NetNamespaces::RunIn(device, [&] {
        server = std::make_unique<DeviceServerPeer>(30718, 10001);
    }));
    ASSERT_TRUE(server->IsListening());

    TempDir dir;
    std::unique_ptr<ShellProcess> shell;
    ASSERT_TRUE(NetNamespaces::RunIn(program, [&] {
        shell = std::make_unique<ShellProcess>(TAVRICK_SH, dir);
    }));
    ASSERT_TRUE(shell->Started());
    shell->Send("setnum Miscl DemoMode 1\ndiscover");
    EXPECT_EQ(LinesUntil(*shell, "DISCOVER found=1"),
              (std::vector<std::string>{"SETUP status=shown", "SETUP demo=0",
                                        "SETUP address=10.77.2.2:10001", "SETUP recover=enabled",
                                        "DISCOVER found=1"}));
    EXPECT_TRUE(server->WaitForClient(kPatience));
    shell->Send("close\nquit");
    EXPECT_EQ(shell->Wait(), 0);
}
