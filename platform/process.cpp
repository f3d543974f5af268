/*
 * Independent helpers over system calls, which report failure by an empty string, false or -1, and
 * a shared random generator.
 */
#include "platform/process.h"

#include <cerrno>
#include <climits>
#include <mutex>
#include <random>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

std::string ExecutablePath()
{
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return {};
        // readlink cuts a long path silently, so a full buffer may hold only part of it: 4096
        // bytes into 4096 means another try with 8192.
        if (static_cast<size_t>(length) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(length));
        buffer.resize(buffer.size() * 2);
    }
}

std::string CurrentDirectory()
{
    std::vector<char> buffer(4096);
    for (;;) {
        if (getcwd(buffer.data(), buffer.size()))
            return std::string(buffer.data());
        if (errno != ERANGE)
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

bool ProcessIsAlive(int pid)
{
    // Signal 0 only tests for existence, and EPERM means the process exists but may not be
    // signalled. Zero and negative ids would address groups.
    return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM);
}

long RaiseOpenFilesLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return -1;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    // A limit too large for a long is also reported as LONG_MAX.
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > static_cast<rlim_t>(LONG_MAX))
        return LONG_MAX;
    return static_cast<long>(limit.rlim_cur);
}

int Random15()
{
    static std::mutex mutex;
    static std::minstd_rand engine(std::random_device{}());
    // The engine's state is shared between threads, so each draw is made under the lock.
    std::lock_guard lock(mutex);
    return static_cast<int>(engine() % 32768u);
}
