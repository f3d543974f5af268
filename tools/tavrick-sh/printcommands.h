#pragma once

#include <memory>

class CRaceData;
class QGuiApplication;
class Shell;

// The printouts of the race data in memory, to PDF files, through the code the print buttons
// use. The shell stays window-free: the printing platform (offscreen) starts with the first
// print and ends with the shell.
class PrintCommands
{
public:
    PrintCommands(Shell &shell, CRaceData &race);
    ~PrintCommands();
    PrintCommands(const PrintCommands &) = delete;
    PrintCommands &operator=(const PrintCommands &) = delete;

private:
    void StartPrinting();

    int m_argc = 1;
    char m_name[16] = "tavrick-sh";
    char *m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QGuiApplication> m_application;
};
