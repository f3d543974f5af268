/*
 * Runs the server script as a child process and learns from its output when it is ready. Start
 * turns the options into arguments, forks, and waits for the port on a pipe tied to the child's
 * standard output; Stop ends the child and reaps it. The child reports its later activity through
 * a log file in m_work, which Log reads afresh on each call and on which Count and WaitFor build.
 */
#include "tests/peers/ftpserverpeer.h"

#include <csignal>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Debian's interpreter, which has the server library, whatever python3 comes first on PATH.
constexpr const char *kPython = "/usr/bin/python3";

// The port from the server's "READY <port>" line, or 0 when it does not come in time.
int ReadReadyPort(int fd, std::chrono::milliseconds timeout)
{
    // One deadline covers the whole line, however many pieces it arrives in.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string text;
    while (text.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd wanted{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&wanted, 1, static_cast<int>(left.count())) <= 0)
            return 0;
        char chunk[256];
        const ssize_t count = read(fd, chunk, sizeof chunk);
        // A count of 0 means the child closed its output, as when the exec failed, so the caller
        // need not sit out the timeout.
        if (count <= 0)
            return 0;
        text.append(chunk, static_cast<std::size_t>(count));
    }
    if (text.rfind("READY ", 0) != 0)
        return 0;
    // "READY 2121" gives 2121, the six characters before the number being skipped. Text that is no
    // number gives 0, which Start takes as a failure.
    return std::atoi(text.c_str() + 6);
}

} // namespace

FtpServerPeer::FtpServerPeer(Options options) : m_options(std::move(options))
{
    Start();
}

FtpServerPeer::~FtpServerPeer()
{
    Stop();
}

bool FtpServerPeer::Start()
{
    if (m_pid > 0)
        return true;
    // m_port is 0 until a start succeeds and then keeps the reported port, so a later start asks
    // for the same one.
    std::vector<std::string> args = {kPython,           TAVRICK_FTP_SERVER_SCRIPT,
                                     "--root",          m_root.Path(),
                                     "--log",           m_work.File("server.log"),
                                     "--port",          std::to_string(m_port)};
    for (const User &user : m_options.users) {
        args.push_back("--user");
        // pyftpdlib's permission letters: list, read, and for a writer every change too.
        const char *rights = user.mayWrite ? "elradfmw" : "elr";
        args.push_back(user.name + ":" + user.password + ":" + rights);
    }
    if (m_options.throttle > 0) {
        args.push_back("--throttle");
        args.push_back(std::to_string(m_options.throttle));
    }
    if (m_options.silent)
        args.push_back("--silent");
    if (m_options.latin1)
        args.push_back("--latin1");
    if (!m_options.listed.empty()) {
        // Hex keeps spaces and line breaks in names from upsetting the line format: "/A" becomes
        // "2f41". The loop variable is unsigned because a negative char would index outside
        // kDigits.
        const auto hex = [](const std::string &text) {
            static const char kDigits[] = "0123456789abcdef";
            std::string out;
            for (const unsigned char c : text) {
                out += kDigits[c >> 4];
                out += kDigits[c & 15];
            }
            return out;
        };
        std::ostringstream lines;
        for (const ListedEntry &entry : m_options.listed)
            lines << (entry.isFolder ? "d " : "f ") << hex(entry.folder) << ' ' << hex(entry.name)
                  << '\n';
        const std::string path = m_work.File("listed.txt");
        WriteFileBytes(path, lines.str());
        args.push_back("--listed");
        args.push_back(path);
    }
    if (!m_options.unansweredListing.empty()) {
        args.push_back("--unanswered-listing");
        args.push_back(m_options.unansweredListing);
    }

    // Made before the fork: the child of a process with threads may only exec.
    std::vector<char *> argv;
    // argv points into the strings of `args`, which therefore must not change from here to the
    // exec.
    for (std::string &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    int output[2];
    // Both pipe ends close at the exec. The copy dup2 makes does not inherit that flag, so the
    // child keeps just its standard output.
    if (pipe2(output, O_CLOEXEC) != 0)
        return false;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(output[1], STDOUT_FILENO);
        execv(kPython, argv.data());
        // _exit skips the exit handlers and buffered output copied from the parent, which exit
        // would run and flush a second time.
        _exit(127);
    }
    // With the parent's write end open, the read would never see the end of the output if the
    // child died.
    close(output[1]);
    if (pid < 0) {
        close(output[0]);
        return false;
    }
    // Set before the wait, so that Stop can end and reap a child that does not get ready in time.
    m_pid = pid;
    // The interpreter's start is slow on a busy machine.
    const int port = ReadReadyPort(output[0], std::chrono::milliseconds(30000));
    close(output[0]);
    if (port <= 0) {
        Stop();
        return false;
    }
    m_port = port;
    return true;
}

void FtpServerPeer::Stop()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    // Waiting leaves no zombie and means the process is gone when Stop returns.
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

std::vector<std::string> FtpServerPeer::Log() const
{
    std::vector<std::string> lines;
    std::istringstream text(ReadFileBytes(m_work.File("server.log")));
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    return lines;
}

int FtpServerPeer::Count(const std::string &prefix) const
{
    int count = 0;
    for (const std::string &line : Log())
        if (line.rfind(prefix, 0) == 0)
            ++count;
    return count;
}

bool FtpServerPeer::WaitFor(const std::string &prefix, int count,
                            std::chrono::milliseconds timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Counts from the start of the log, so lines from before the call help reach `count`. The
    // count is checked ahead of the deadline, so a condition already met succeeds even with a zero
    // timeout.
    while (Count(prefix) < count) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}
