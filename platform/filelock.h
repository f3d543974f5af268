#pragma once

#include <memory>
#include <string>

// An advisory lock on a file of its own ("<path>.lock"), held by one process at a time for as
// long as the object lives, with the holder's process id written in it so that others can say
// who holds it. The lock goes with the process, however it ends; the lock file goes with the
// object, and one that a killed holder left is taken over by the next.
class FileLock
{
public:
    // Removes the lock file, then lets the lock go.
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // The lock on the path, or null when another process holds it (or it cannot be made).
    static std::unique_ptr<FileLock> TryHold(const std::string &path);
    // The process id of the holder of the path's lock; 0 when nobody holds it, -1 when it is
    // held by a process that has not written its id yet.
    static int Holder(const std::string &path);

    static std::string LockFileName(const std::string &path) { return path + ".lock"; }

private:
    FileLock(int handle, std::string lockFile) : m_handle(handle), m_lockFile(std::move(lockFile)) {}
    int m_handle;
    std::string m_lockFile;
};
