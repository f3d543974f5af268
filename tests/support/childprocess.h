#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <sys/types.h>

// Programs the tests run beside them: checkers (xmllint), a web server, a browser.

// True when the program is found on the PATH.
bool ProgramOnPath(const std::string &name);

// The id of a process that has ended and been reaped: a writer that is no longer running.
int ExitedProcessId();

struct ProgramResult
{
    int status = -1;    // the exit status; -1 when it did not end in time and was killed
    std::string output; // standard output and standard error together
};

// Runs the program (argv[0] looked up on the PATH) and waits for it at most the time.
ProgramResult RunProgram(const std::vector<std::string> &argv,
                         std::chrono::milliseconds timeout = std::chrono::seconds(30));

// A program left running while the test works, its standard error written to a file; ended
// (SIGTERM, then SIGKILL) and reaped when the object goes.
class BackgroundProgram
{
public:
    BackgroundProgram(const std::vector<std::string> &argv, const std::string &logPath);
    ~BackgroundProgram();
    BackgroundProgram(const BackgroundProgram &) = delete;
    BackgroundProgram &operator=(const BackgroundProgram &) = delete;

    bool Started() const { return m_pid > 0; }
    // The process id; an "env" or a "sh -c '... && exec program'" in front of the program
    // hands it on, so it is the program's own.
    pid_t Pid() const { return m_pid; }
    // The exit status once it has ended within the time, else -1 (still running).
    int Wait(std::chrono::milliseconds timeout);

private:
    pid_t m_pid = -1;
    bool m_reaped = false;
};
