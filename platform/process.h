#pragma once

#include <string>

// Full path of the running program, or empty when it cannot be found.
std::string ExecutablePath();

// The working directory, or empty when it cannot be determined.
std::string CurrentDirectory();

// Whether a process of that id is running (one of another user counts).
bool ProcessIsAlive(int pid);

// Raises the limit of open files of this process to the hard limit the system allows it, so
// that peers holding connections cannot use up the descriptors the program itself needs. The
// soft limit in force afterwards (LONG_MAX for no limit), or -1 when it cannot be read.
long RaiseOpenFilesLimit();

// A pseudo-random number from 0 to 32767, for values the system scales by that range.
int Random15();
