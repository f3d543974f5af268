// tavrick-sh with the viewer feed, run as the operator runs it: commands on its standard input,
// lines on its standard output, and a viewer client on the port it reports.

#include "tests/peers/viewerclient.h"
#include "tests/support/patience.h"
#include "tests/support/shellprocess.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// The port from "VIEWER state=started port=N", or 0.
int StartedPort(const std::string &line)
{
    const std::string prefix = "VIEWER state=started port=";
    if (line.rfind(prefix, 0) != 0)
        return 0;
    return std::stoi(line.substr(prefix.size()));
}

std::vector<ViewerMessage> ReadFor(ViewerClient &client, std::chrono::milliseconds time)
{
    std::vector<ViewerMessage> messages;
    const auto deadline = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < deadline) {
        if (auto message = client.Read(10ms))
            messages.push_back(std::move(*message));
    }
    return messages;
}

TEST(ViewerShell, CountedCrossingsReachTheViewerAsRacerLines)
{
    TempDir dir;
    ShellProcess shell(TAVRICK_SH, dir);
    ASSERT_TRUE(shell.Started());
    shell.Send("setnum Network Port 0\nviewer start");
    const int port = StartedPort(shell.ReadLine());
    ASSERT_GT(port, 0);

    ViewerClient viewer;
    ASSERT_TRUE(viewer.Connect(port));
    ASSERT_TRUE(viewer.Send({0, {ViewerElement::Text("tower")}}));
    auto mode = viewer.Read(kPatience);
    auto state = viewer.Read(kPatience);
    ASSERT_TRUE(mode && state);
    EXPECT_EQ(mode->id, 4);
    EXPECT_EQ(state->id, 5);
    EXPECT_EQ(state->elements.at(2).AsInt(), 4);

    shell.Send("assign 11 7 Lee Ann - -\nassign 12 8 Ray Bo - -\nflag green\n"
               "x 1 11 10\nx 2 12 11\nx 3 11 40\nflag cautionscore\nx 4 12 45\nflag green\nx 5 11 70");
    // Five crossings count; the one under scored caution sends no line to the viewers.
    for (int i = 0; i < 5; ++i) {
        const std::string line = shell.ReadLine();
        EXPECT_EQ(line.rfind("PUBLISH", 0), 0u) << line;
    }
    // Between the racers' lines the flags go out as the program sends them: the new session
    // (mode and state), the scored caution (its state and the running order, a line per racer)
    // and the green again.
    std::vector<ViewerMessage> lines;
    std::vector<int> ids;
    while (lines.size() < 6) {
        auto message = viewer.Read(kPatience);
        if (!message)
            break;
        ids.push_back(message->id);
        if (message->id == 7)
            lines.push_back(std::move(*message));
    }
    EXPECT_TRUE(ReadFor(viewer, 100ms).empty());
    EXPECT_EQ(ids, (std::vector<int>{4, 5, 7, 7, 7, 5, 7, 7, 5, 7}));
    std::vector<std::pair<std::uint32_t, std::uint32_t>> seen;
    for (const ViewerMessage &line : lines) {
        ASSERT_EQ(line.elements.size(), 16u);
        seen.emplace_back(line.elements[4].AsUInt(), line.elements[5].AsUInt());
    }
    // Transponder and shown laps (the first crossing does not count as a lap by default).
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> expected = {
        {11, 0}, {12, 0}, {11, 1}, {11, 1}, {12, 0}, {11, 2}};
    EXPECT_EQ(seen, expected);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].elements[1].bytes, "Ann");
    EXPECT_EQ(lines[0].elements[3].bytes, "7");

    shell.Send("viewer stop");
    EXPECT_EQ(shell.ReadLine(), "VIEWER state=stopped");
    std::vector<int> goodbye;
    for (const ViewerMessage &message : viewer.ReadUntilClosed(kPatience))
        goodbye.push_back(message.id);
    EXPECT_EQ(goodbye, (std::vector<int>{-1, -5}));
    EXPECT_TRUE(viewer.IsClosedByServer());

    shell.Send("quit");
    EXPECT_EQ(shell.Wait(), 0);
}

TEST(ViewerShell, StartOnAPortInUseIsReported)
{
    const int busy = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(busy, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(listen(busy, 1), 0);
    ASSERT_EQ(getsockname(busy, reinterpret_cast<sockaddr *>(&address), &length), 0);
    const std::string port = std::to_string(ntohs(address.sin_port));

    TempDir dir;
    ShellProcess shell(TAVRICK_SH, dir);
    ASSERT_TRUE(shell.Started());
    shell.Send("setnum Network Port " + port + "\nviewer start\nviewer stop\nviewer restart");
    EXPECT_EQ(shell.ReadLine(), "VIEWER state=failed port=" + port);
    EXPECT_EQ(shell.ReadLine(), "VIEWER state=stopped");
    EXPECT_EQ(shell.ReadLine(), "ERROR usage=viewer_start|stop");
    shell.CloseInput();
    EXPECT_EQ(shell.Wait(), 0);
    close(busy);
}

}
