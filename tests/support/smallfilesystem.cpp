/*
 * Mounts a size-limited tmpfs over a temporary folder, so that a test can run it out of space or
 * turn it read-only. A failed mount is kept as text, not thrown, which lets a test skip itself.
 * Unmounting and remounting happen only after a successful mount.
 */
#include "tests/support/smallfilesystem.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

SmallFileSystem::SmallFileSystem(std::size_t bytes)
{
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (mount("tmpfs", m_folder.Path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
        m_unavailable = std::string("a tmpfs cannot be mounted here: ") + std::strerror(errno);
    else
        m_mounted = true;
}

SmallFileSystem::~SmallFileSystem()
{
    // Detached, so that a file still open somewhere cannot keep it mounted.
    if (m_mounted)
        umount2(m_folder.Path().c_str(), MNT_DETACH);
}

bool SmallFileSystem::Fill()
{
    const int fd = open(File("filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno == ENOSPC;
    const std::vector<char> block(4096, 'f');
    bool full = false;
    // A tmpfs of the sizes tests use fills within this many blocks.
    for (int i = 0; i < 1 << 20 && !full; ++i) {
        const ssize_t written = write(fd, block.data(), block.size());
        // A nearly full disk may first take a short write; only a write failing with ENOSPC counts
        // as full.
        full = written < 0 && errno == ENOSPC;
        if (written < 0 && !full)
            break;
    }
    close(fd);
    return full;
}

bool SmallFileSystem::MakeReadOnly()
{
    // A remount sets the flags anew, so nosuid and nodev must be repeated to stay.
    return m_mounted && mount(nullptr, m_folder.Path().c_str(), nullptr,
                              MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
}
