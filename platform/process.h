#pragma once

#include <string>

// Full path of the running program, or empty when it cannot be found.
std::string ExecutablePath();

// The working directory, or empty when it cannot be determined.
std::string CurrentDirectory();

// A pseudo-random number from 0 to 32767, for values the system scales by that range.
int Random15();
