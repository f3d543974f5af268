#include "platform/process.h"

#include <cerrno>
#include <mutex>
#include <random>
#include <unistd.h>
#include <vector>

std::string ExecutablePath()
{
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return {};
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

int Random15()
{
    static std::mutex mutex;
    static std::minstd_rand engine(std::random_device{}());
    std::lock_guard lock(mutex);
    return static_cast<int>(engine() % 32768u);
}
