#include "platform/filelock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whether the open file is the one the name stands for now: a holder that goes removes the
// name while it still holds the lock, so a lock taken on a file whose name has gone (or names
// a newer file) holds nothing.
bool StillNamed(int handle, const std::string &name)
{
    struct stat opened {};
    struct stat named {};
    return ::fstat(handle, &opened) == 0 && ::stat(name.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

} // namespace

FileLock::~FileLock()
{
    ::unlink(m_lockFile.c_str());
    ::close(m_handle);
}

std::unique_ptr<FileLock> FileLock::TryHold(const std::string &path)
{
    const std::string name = LockFileName(path);
    // A holder that goes between the open and the lock leaves a file without a name; a few
    // tries find the one that stands.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int handle = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (handle < 0)
            return nullptr;
        if (::flock(handle, LOCK_EX | LOCK_NB) != 0) {
            ::close(handle);
            return nullptr;
        }
        if (!StillNamed(handle, name)) {
            ::close(handle);
            continue;
        }
        const std::string pid = std::to_string(::getpid()) + "\n";
        // The lock holds whether or not the id can be written; without it others see a holder
        // that has not said which it is.
        const bool named = ::ftruncate(handle, 0) == 0 &&
                           ::pwrite(handle, pid.data(), pid.size(), 0) == static_cast<ssize_t>(pid.size());
        static_cast<void>(named);
        return std::unique_ptr<FileLock>(new FileLock(handle, name));
    }
    return nullptr;
}

int FileLock::Holder(const std::string &path)
{
    const int handle = ::open(LockFileName(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (handle < 0)
        return 0;
    int holder = 0;
    if (::flock(handle, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        char text[32] = {};
        const ssize_t got = ::pread(handle, text, sizeof text - 1, 0);
        holder = got > 0 ? std::atoi(text) : 0;
        // Held all the same, by a process that has not said which it is yet.
        if (holder <= 0)
            holder = -1;
    }
    ::close(handle);
    return holder;
}
