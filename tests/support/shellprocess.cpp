/*
 * Runs a program as a child, either live over two pipes or in one go from a script, and picks
 * lines and fields out of what it prints. The constructor starts the child, Send and ReadLine talk
 * to it, and CloseInput, Terminate or Kill bring it to an end. m_reaped records that its exit was
 * collected; from then on the pid is not used again, as the system may give it to another process.
 */
#include "tests/support/shellprocess.h"

#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <thread>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

ShellProcess::ShellProcess(const std::string &program, const TempDir &dir,
                           const std::vector<std::string> &arguments)
{
    int input[2];
    int output[2];
    if (pipe(input) != 0)
        return;
    if (pipe(output) != 0) {
        close(input[0]);
        close(input[1]);
        return;
    }
    std::vector<std::string> words{program, "--settings", dir.File("tavrick.QSX")};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    // The pointers go into words, which must not change from here to the exec. The list is built
    // before the fork so that the child need not allocate for it.
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    m_pid = fork();
    if (m_pid == 0) {
        dup2(input[0], STDIN_FILENO);
        dup2(output[1], STDOUT_FILENO);
        // A child that kept the writing end of its own input would never see that input end.
        close(input[1]);
        close(output[0]);
        if (chdir(dir.Path().c_str()) == 0)
            execv(program.c_str(), argv.data());
        // Reached only when chdir or execv failed. _exit leaves the stdio buffers copied from the
        // parent unflushed, so their text is not written twice.
        _exit(127);
    }
    close(input[0]);
    close(output[1]);
    m_input = input[1];
    m_output = output[0];
}

ShellProcess::~ShellProcess()
{
    CloseInput();
    // The closed input lets the child finish by itself. A result of -1 with m_reaped set means
    // that it died of a signal; only a child not collected in time is killed.
    if (m_pid > 0 && !m_reaped && Wait() < 0 && !m_reaped) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    if (m_output >= 0)
        close(m_output);
}

void ShellProcess::Kill()
{
    if (m_pid <= 0 || m_reaped)
        return;
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_reaped = true;
}

void ShellProcess::Terminate()
{
    // Only asks the child to end; its exit is left for Wait to collect.
    if (m_pid > 0 && !m_reaped)
        kill(m_pid, SIGTERM);
}

void ShellProcess::Send(const std::string &line)
{
    const std::string bytes = line + "\n";
    ASSERT_EQ(write(m_input, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

void ShellProcess::CloseInput()
{
    if (m_input >= 0)
        close(m_input);
    m_input = -1;
}

std::string ShellProcess::ReadLine(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // A read can bring more or less than a line: of "ready\nla" this call returns "ready", and
        // "la" stays in m_pending for the next. An empty result can mean an empty line, the time
        // run out or the output ended.
        const std::size_t end = m_pending.find('\n');
        if (end != std::string::npos) {
            std::string line = m_pending.substr(0, end);
            m_pending.erase(0, end + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd wanted{m_output, POLLIN, 0};
        if (left.count() <= 0 || poll(&wanted, 1, static_cast<int>(left.count())) <= 0)
            return {};
        char chunk[4096];
        const ssize_t count = read(m_output, chunk, sizeof chunk);
        if (count <= 0)
            return {};
        m_pending.append(chunk, static_cast<std::size_t>(count));
    }
}

int ShellProcess::Wait(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!m_reaped && std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_reaped = true;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Stands for the time run out and for an exit collected earlier, as the exit code is given
    // only once; death by a signal gives -1 too.
    return -1;
}

std::vector<std::string> RunShellScript(const std::string &program, const TempDir &dir,
                                        const std::string &script)
{
    WriteFileBytes(dir.File("script.txt"), script);
    const std::string command = "cd '" + dir.Path() + "' && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '"
        + program + "' --settings '" + dir.File("tavrick.QSX") + "' < script.txt";
    std::vector<std::string> lines;
    if (FILE *output = popen(command.c_str(), "r")) {
        char buffer[4096];
        // fgets takes at most 4095 bytes at a time, so a longer line becomes several entries.
        while (std::fgets(buffer, sizeof buffer, output)) {
            std::string line(buffer);
            if (!line.empty() && line.back() == '\n')
                line.pop_back();
            lines.push_back(line);
        }
        EXPECT_EQ(pclose(output), 0);
    }
    return lines;
}

std::vector<std::string> LinesStarting(const std::vector<std::string> &lines, const std::string &start)
{
    std::vector<std::string> found;
    for (const std::string &line : lines)
        if (line.rfind(start, 0) == 0)
            found.push_back(line);
    return found;
}

std::string Field(const std::string &line, const std::string &name)
{
    // The space keeps "lap" from matching in "overlap=3"; a field at the very start of the line is
    // therefore not found.
    const std::size_t at = line.find(" " + name + "=");
    if (at == std::string::npos)
        return {};
    // The 2 covers the space and the "=". In "ok lap=12 car=7", "lap" is found at 2, its value
    // starts at 7 and the next space is at 9, which gives "12". After the last field no space is
    // found, and the huge length that results takes the rest of the line.
    const std::size_t start = at + name.size() + 2;
    return line.substr(start, line.find(' ', start) - start);
}
