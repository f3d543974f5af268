#pragma once

#include <cstddef>

// Resident memory of this process in bytes, for tests that show a peer cannot make the program
// take memory without bound.
std::size_t ResidentBytes();
// Threads of this process, for tests that show nothing is left running.
int ThreadCount();
// The same once the threads just joined have left the process's list, which the system does a
// moment after the join returned, later still on a busy machine: waits up to the tests'
// patience for the count to come down to the one expected, and returns the count then.
int SettledThreadCount(int expected);
