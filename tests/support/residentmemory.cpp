/*
 * Reads the size and the threads of this process from Linux's /proc; what cannot be opened there
 * gives 0.
 */
#include "tests/support/residentmemory.h"

#include "tests/support/patience.h"

#include <chrono>
#include <dirent.h>
#include <fstream>
#include <thread>

#include <unistd.h>

std::size_t ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    std::size_t resident = 0;
    // The second number is the resident size in pages: 2500 pages of 4096 bytes make 10,240,000
    // bytes.
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

int ThreadCount()
{
    int count = 0;
    if (DIR *tasks = ::opendir("/proc/self/task")) {
        // One entry for each thread, the calling one included, besides "." and "..".
        while (const dirent *entry = ::readdir(tasks))
            if (entry->d_name[0] != '.')
                ++count;
        ::closedir(tasks);
    }
    return count;
}

int SettledThreadCount(int expected)
{
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    int count = ThreadCount();
    // Only a count above the expected one is waited for; a lower one is returned at once.
    while (count > expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        count = ThreadCount();
    }
    return count;
}
