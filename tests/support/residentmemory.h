#pragma once

#include <cstddef>

// Resident memory of this process in bytes, for tests that show a peer cannot make the program
// take memory without bound.
std::size_t ResidentBytes();
// Threads of this process, for tests that show nothing is left running.
int ThreadCount();
