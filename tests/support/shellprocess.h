#pragma once

#include "tests/support/patience.h"

#include <chrono>
#include <string>
#include <vector>

#include <sys/types.h>

class TempDir;

// A program (the test shell) run as the operator runs it: in a folder of its own with a settings
// file there, fed line by line on its standard input, its standard output read line by line.
class ShellProcess
{
public:
    // Runs "program --settings <dir>/tavrick.QSX [arguments...]" with the folder as its working
    // directory.
    ShellProcess(const std::string &program, const TempDir &dir,
                 const std::vector<std::string> &arguments = {});
    // Closes the input and waits a little for the program to end, then ends it.
    ~ShellProcess();
    ShellProcess(const ShellProcess &) = delete;
    ShellProcess &operator=(const ShellProcess &) = delete;

    bool Started() const { return m_pid > 0; }

    // Writes the line (or lines) followed by a line end.
    void Send(const std::string &line);
    void CloseInput();
    // The next line printed, or empty when none comes within the time or the program's output
    // has ended.
    std::string ReadLine(std::chrono::milliseconds timeout = kPatience);
    // The exit status once the program has ended within the time, else -1.
    int Wait(std::chrono::milliseconds timeout = kPatience);
    // Ends the program at once with SIGKILL, as a power cut would, and reaps it.
    void Kill();
    // Asks the program to end with SIGTERM, as a logout, a shutdown or `kill` does; Wait tells
    // when it has.
    void Terminate();

private:
    pid_t m_pid = -1;
    bool m_reaped = false;
    int m_input = -1;
    int m_output = -1;
    std::string m_pending;
};

// Runs "program --settings <dir>/tavrick.QSX" in the folder on the whole script at once, with no
// display, and returns the lines it printed; an exit other than 0 fails the test.
std::vector<std::string> RunShellScript(const std::string &program, const TempDir &dir,
                                        const std::string &script);

// The lines that begin with the text, in their order.
std::vector<std::string> LinesStarting(const std::vector<std::string> &lines, const std::string &start);

// The value of a field of an output line ("tx=1001" gives 1001 for "tx"); empty without it.
std::string Field(const std::string &line, const std::string &name);
