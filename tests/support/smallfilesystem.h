#pragma once

#include "tests/support/tempdir.h"

#include <cstddef>
#include <string>

// A file system of its own for one test: a tmpfs of the size given, mounted on a fresh folder
// and unmounted with the object, so that a test can fill a disk for real without touching the
// machine's. Mounting needs the right to mount (root, as the tests run here and in CI).
class SmallFileSystem
{
public:
    explicit SmallFileSystem(std::size_t bytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    // Empty when it is mounted, else why not.
    const std::string &Unavailable() const { return m_unavailable; }
    const std::string &Path() const { return m_folder.Path(); }
    std::string File(const std::string &name) const { return m_folder.File(name); }

    // Takes every byte left with a file of its own ("filler"); true once a write found no room.
    bool Fill();
    // Mounts it again read-only, as a write-protected stick or a disk the kernel took back
    // after errors: everything on it reads, nothing writes (not even as root). True when done.
    bool MakeReadOnly();
    // The folder it is mounted on, for what runs in a folder (the test shell).
    const TempDir &Folder() const { return m_folder; }

private:
    TempDir m_folder;
    bool m_mounted = false;
    std::string m_unavailable;
};
