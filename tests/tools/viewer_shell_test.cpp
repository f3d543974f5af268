// tavrick-sh with the viewer feed, run as the operator runs it: commands on its standard input,
// lines on its standard output, and a viewer client on the port it reports.

#include "tests/peers/viewerclient.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// The shell as a child process in a folder of its own.
class ShellProcess
{
public:
    explicit ShellProcess(const TempDir &dir)
    {
        int input[2];
        int output[2];
        if (pipe(input) != 0 || pipe(output) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(input[0], STDIN_FILENO);
            dup2(output[1], STDOUT_FILENO);
            close(input[1]);
            close(output[0]);
            const std::string settings = dir.File("tavrick.QSX");
            if (chdir(dir.Path().c_str()) == 0)
                execl(TAVRICK_SH, TAVRICK_SH, "--settings", settings.c_str(), nullptr);
            _exit(127);
        }
        close(input[0]);
        close(output[1]);
        m_input = input[1];
        m_output = output[0];
    }

    ~ShellProcess()
    {
        CloseInput();
        if (m_output >= 0)
            close(m_output);
        if (m_pid > 0 && !m_reaped) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    bool Started() const { return m_pid > 0; }

    void Send(const std::string &lines)
    {
        ASSERT_EQ(write(m_input, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    }

    void CloseInput()
    {
        if (m_input >= 0)
            close(m_input);
        m_input = -1;
    }

    // The next line of output, waiting up to the time.
    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout = 5000ms)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const std::size_t end = m_pending.find('\n');
            if (end != std::string::npos) {
                std::string line = m_pending.substr(0, end);
                m_pending.erase(0, end + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd handle{m_output, POLLIN, 0};
            if (left.count() <= 0 || poll(&handle, 1, static_cast<int>(left.count())) <= 0)
                return std::nullopt;
            char chunk[4096];
            const ssize_t count = read(m_output, chunk, sizeof chunk);
            if (count <= 0)
                return std::nullopt;
            m_pending.append(chunk, static_cast<std::size_t>(count));
        }
    }

    // The exit status once the shell has ended within the time, else -1.
    int Wait(std::chrono::milliseconds timeout = 5000ms)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_reaped = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(5ms);
        }
        return -1;
    }

private:
    pid_t m_pid = -1;
    bool m_reaped = false;
    int m_input = -1;
    int m_output = -1;
    std::string m_pending;
};

// The port from "VIEWER state=started port=N", or 0.
int StartedPort(const std::optional<std::string> &line)
{
    const std::string prefix = "VIEWER state=started port=";
    if (!line || line->rfind(prefix, 0) != 0)
        return 0;
    return std::stoi(line->substr(prefix.size()));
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
    ShellProcess shell(dir);
    ASSERT_TRUE(shell.Started());
    shell.Send("setnum Network Port 0\nviewer start\n");
    const int port = StartedPort(shell.ReadLine());
    ASSERT_GT(port, 0);

    ViewerClient viewer;
    ASSERT_TRUE(viewer.Connect(port));
    ASSERT_TRUE(viewer.Send({0, {ViewerElement::Text("tower")}}));
    auto mode = viewer.Read(3000ms);
    auto state = viewer.Read(3000ms);
    ASSERT_TRUE(mode && state);
    EXPECT_EQ(mode->id, 4);
    EXPECT_EQ(state->id, 5);
    EXPECT_EQ(state->elements.at(2).AsInt(), 4);

    shell.Send("assign 11 7 Lee Ann - -\nassign 12 8 Ray Bo - -\nflag green\n"
               "x 1 11 10\nx 2 12 11\nx 3 11 40\nflag cautionscore\nx 4 12 45\nflag green\nx 5 11 70\n");
    // Five crossings count; the one under scored caution sends no line to the viewers.
    for (int i = 0; i < 5; ++i) {
        const auto line = shell.ReadLine();
        ASSERT_TRUE(line);
        EXPECT_EQ(line->rfind("PUBLISH", 0), 0u) << *line;
    }
    std::vector<ViewerMessage> lines;
    while (lines.size() < 4) {
        auto line = viewer.Read(3000ms);
        if (!line)
            break;
        lines.push_back(std::move(*line));
    }
    EXPECT_TRUE(ReadFor(viewer, 100ms).empty());
    std::vector<std::pair<std::uint32_t, std::uint32_t>> seen;
    for (const ViewerMessage &line : lines) {
        ASSERT_EQ(line.id, 7);
        ASSERT_EQ(line.elements.size(), 16u);
        seen.emplace_back(line.elements[4].AsUInt(), line.elements[5].AsUInt());
    }
    // Transponder and shown laps (the first crossing does not count as a lap by default).
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> expected = {{11, 0}, {12, 0}, {11, 1}, {11, 2}};
    EXPECT_EQ(seen, expected);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].elements[1].bytes, "Ann");
    EXPECT_EQ(lines[0].elements[3].bytes, "7");

    shell.Send("viewer stop\n");
    EXPECT_EQ(shell.ReadLine(), "VIEWER state=stopped");
    std::vector<int> goodbye;
    for (const ViewerMessage &message : viewer.ReadUntilClosed(3000ms))
        goodbye.push_back(message.id);
    EXPECT_EQ(goodbye, (std::vector<int>{-1, -5}));
    EXPECT_TRUE(viewer.IsClosedByServer());

    shell.Send("quit\n");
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
    ShellProcess shell(dir);
    ASSERT_TRUE(shell.Started());
    shell.Send("setnum Network Port " + port + "\nviewer start\nviewer stop\nviewer restart\n");
    EXPECT_EQ(shell.ReadLine(), "VIEWER state=failed port=" + port);
    EXPECT_EQ(shell.ReadLine(), "VIEWER state=stopped");
    EXPECT_EQ(shell.ReadLine(), "ERROR usage=viewer_start|stop");
    shell.CloseInput();
    EXPECT_EQ(shell.Wait(), 0);
    close(busy);
}

}
