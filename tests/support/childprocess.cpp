/*
 * Starts programs with fork and execvp, either waiting for them with their output collected or
 * leaving them in the background with a log file. Each started program leads a process group of
 * its own, so a signal to the negated id reaches its helpers too. Both ways share one polling
 * wait; when it gives -1, RunProgram and the destructor kill the group and collect the child with
 * a blocking waitpid. A status of 127 can also mean that the program could not be executed.
 */
#include "tests/support/childprocess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::vector<char *> ArgumentPointers(const std::vector<std::string> &argv)
{
    // The pointers lead into the strings of argv, which must stay alive and unchanged while they
    // are used.
    std::vector<char *> pointers;
    for (const std::string &argument : argv)
        pointers.push_back(const_cast<char *>(argument.c_str()));
    // execvp finds the end of the arguments by this null.
    pointers.push_back(nullptr);
    return pointers;
}

// Waits for the child for at most the time; its exit status, or -1 when it still runs.
int WaitFor(pid_t pid, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        // Death by a signal gives 128 plus its number, as in a shell: SIGKILL (9) gives 137. An
        // ended child thus never yields a negative value.
        if (done == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (done < 0 || std::chrono::steady_clock::now() >= deadline)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

bool ProgramOnPath(const std::string &name)
{
    const char *path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        // With "/usr/bin:/bin", end is 8 and the next start 9; the second search finds no colon,
        // so the rest is the last folder.
        const std::size_t end = folders.find(':', start);
        const std::string folder = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!folder.empty() && access((folder + "/" + name).c_str(), X_OK) == 0)
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

int ExitedProcessId()
{
    const pid_t child = fork();
    // _exit skips the exit handlers and the stdio buffers copied from the test process.
    if (child == 0)
        _exit(0);
    if (child > 0)
        waitpid(child, nullptr, 0);
    return child;
}

ProgramResult RunProgram(const std::vector<std::string> &argv, std::chrono::milliseconds timeout)
{
    ProgramResult result;
    int output[2];
    if (argv.empty() || pipe(output) != 0)
        return result;
    std::vector<char *> arguments = ArgumentPointers(argv);
    const pid_t pid = fork();
    if (pid == 0) {
        // A group of its own, so that helpers it starts (a browser's) go with it.
        setpgid(0, 0);
        dup2(output[1], STDOUT_FILENO);
        dup2(output[1], STDERR_FILENO);
        close(output[0]);
        close(output[1]);
        execvp(arguments[0], arguments.data());
        _exit(127);
    }
    // While the parent holds a write end, read could never report the end of the output.
    close(output[1]);
    // Parent and child both set the group, so it exists whichever runs first, before a kill(-pid)
    // needs it.
    if (pid > 0)
        setpgid(pid, pid);
    if (pid < 0) {
        close(output[0]);
        return result;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    char buffer[4096];
    // The output is drained before the wait, since a full pipe would block the program and keep it
    // from ending.
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd ready{output[0], POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            continue;
        const ssize_t got = read(output[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        result.output.append(buffer, static_cast<std::size_t>(got));
    }
    close(output[0]);
    // A program that has closed its output may still be ending (a browser's helpers): it has
    // what is left of the time.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    result.status = WaitFor(pid, std::max(left, std::chrono::milliseconds(0)));
    if (result.status < 0) {
        // The status stays -1, and the output read so far is returned with it.
        kill(-pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    return result;
}

BackgroundProgram::BackgroundProgram(const std::vector<std::string> &argv, const std::string &logPath)
{
    if (argv.empty())
        return;
    std::vector<char *> arguments = ArgumentPointers(argv);
    m_pid = fork();
    if (m_pid == 0) {
        setpgid(0, 0);
        // The copies made by dup2 do not inherit the close-on-exec flag, so they stay open in the
        // program while these two descriptors close.
        const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
        if (log >= 0) {
            dup2(log, STDERR_FILENO);
            dup2(log, STDOUT_FILENO);
        }
        if (nothing >= 0)
            dup2(nothing, STDIN_FILENO);
        execvp(arguments[0], arguments.data());
        _exit(127);
    }
    if (m_pid > 0)
        setpgid(m_pid, m_pid);
}

int BackgroundProgram::Wait(std::chrono::milliseconds timeout)
{
    // A reaped id may already belong to another process, so a call after the status was collected
    // gives -1 without asking the system.
    if (m_pid <= 0 || m_reaped)
        return -1;
    const int status = WaitFor(m_pid, timeout);
    m_reaped = status >= 0;
    return status;
}

BackgroundProgram::~BackgroundProgram()
{
    if (m_pid <= 0 || m_reaped)
        return;
    kill(-m_pid, SIGTERM);
    if (Wait(std::chrono::seconds(3)) < 0) {
        kill(-m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
}
