#include "platform/patchedfile.h"

#include "platform/files.h"
#include "platform/patchjournal.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

using patchjournal::Journal;

namespace {

// A patch and a read of the same file never run at once in the process.
std::mutex &JournalLock()
{
    static std::mutex lock;
    return lock;
}

class FileDescriptor
{
public:
    explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

int WriteAllAt(int fd, std::string_view bytes, std::uint64_t offset)
{
    while (!bytes.empty()) {
        const ssize_t put = pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
        offset += static_cast<std::uint64_t>(put);
    }
    return 0;
}

int ReadAllAt(int fd, std::string &bytes, std::uint64_t offset, std::size_t length)
{
    bytes.resize(length);
    std::size_t got = 0;
    while (got < length) {
        const ssize_t read = pread(fd, bytes.data() + got, length - got, static_cast<off_t>(offset + got));
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            return read < 0 ? errno : EIO;
        got += static_cast<std::size_t>(read);
    }
    return 0;
}

void SyncFolderOf(const std::string &path)
{
    const std::string folder = PathFolder(path);
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// Writes the patches and the size into the open file and flushes it to the disk.
int Apply(int fd, const std::vector<FilePatch> &patches, std::uint64_t size)
{
    for (const FilePatch &patch : patches)
        if (const int error = WriteAllAt(fd, patch.bytes, patch.offset))
            return error;
    if (ftruncate(fd, static_cast<off_t>(size)) != 0)
        return errno;
    return fdatasync(fd) != 0 ? errno : 0;
}

// The room a file grows by, taken before it is touched. Where the file system cannot set room
// aside, the journal still completes a patch that the disk cut short.
int Reserve(int fd, std::uint64_t from, std::uint64_t length)
{
    for (;;) {
        if (fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(from), static_cast<off_t>(length)) == 0)
            return 0;
        if (errno == EINTR)
            continue;
        return errno == EOPNOTSUPP || errno == ENOSYS ? 0 : errno;
    }
}

// The journal open for the writer, a regular file of this user's with no other name; anything
// else at its name is removed and the journal made anew, so that nothing is written through a
// link.
int OpenOwnJournal(const std::string &journalPath, int &fd, bool &created)
{
    created = false;
    struct stat found {};
    if (lstat(journalPath.c_str(), &found) == 0) {
        if (S_ISREG(found.st_mode) && found.st_uid == geteuid() && found.st_nlink == 1) {
            fd = open(journalPath.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            struct stat opened {};
            if (fd >= 0 && fstat(fd, &opened) == 0 && opened.st_dev == found.st_dev &&
                opened.st_ino == found.st_ino)
                return 0;
            if (fd >= 0)
                close(fd);
        }
        if (unlink(journalPath.c_str()) != 0 && errno != ENOENT)
            return errno == EISDIR || errno == EPERM ? kJournalInTheWay : errno;
    } else if (errno != ENOENT) {
        return errno;
    }
    fd = open(journalPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno == EEXIST ? kJournalInTheWay : errno;
    created = true;
    return 0;
}

} // namespace

std::string PatchJournalPath(const std::string &path)
{
    return path + ".journal";
}

std::string PatchJournalText(const std::vector<FilePatch> &patches, std::uint64_t size,
                             unsigned long long device, unsigned long long inode,
                             std::string_view before)
{
    std::vector<std::string> sums;
    for (const FilePatch &patch : patches) {
        const auto held = patchjournal::RangeBefore(patch.offset, patch.bytes.size(), before.size());
        sums.push_back(patchjournal::PageSums(before.substr(held.from, held.length), held.from));
    }
    return patchjournal::JournalText(patches, size, device, inode, before.size(), sums);
}

int PatchFileSafely(const std::string &path, const std::vector<FilePatch> &patches,
                    std::uint64_t size, unsigned long long device, unsigned long long inode,
                    std::uint64_t expectedSize)
{
    // Only a patch whose journal a reader takes back is written.
    Journal planned;
    planned.sizeBefore = expectedSize;
    planned.size = size;
    for (const FilePatch &patch : patches)
        planned.patches.push_back({patch.offset, patch.bytes, {}});
    if (!patchjournal::MakesSense(planned))
        return EINVAL;

    std::lock_guard lock(JournalLock());
    const FileDescriptor file(open(path.c_str(), O_RDWR | O_CLOEXEC));
    if (file.Get() < 0)
        return errno == ENOENT ? EAGAIN : errno;
    struct stat st {};
    if (fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != device ||
        st.st_ino != inode || static_cast<std::uint64_t>(st.st_size) != expectedSize)
        return EAGAIN;

    // What the patched ranges hold now, page by page, by which a copy of the file is known as
    // this one, whichever page of a patch a kill stopped its write at.
    std::vector<std::string> sums;
    std::string before;
    for (const FilePatch &patch : patches) {
        const auto held = patchjournal::RangeBefore(patch.offset, patch.bytes.size(), expectedSize);
        if (const int error = ReadAllAt(file.Get(), before, held.from, held.length))
            return error;
        sums.push_back(patchjournal::PageSums(before, held.from));
    }
    const std::string journal = patchjournal::JournalText(patches, size, device, inode, expectedSize, sums);

    const std::string journalPath = PatchJournalPath(path);
    int opened = -1;
    bool created = false;
    if (const int error = OpenOwnJournal(journalPath, opened, created))
        return error;
    const FileDescriptor journalFile(opened);
    int error = WriteAllAt(journalFile.Get(), journal, 0);
    if (!error && ftruncate(journalFile.Get(), static_cast<off_t>(journal.size())) != 0)
        error = errno;
    if (!error && fdatasync(journalFile.Get()) != 0)
        error = errno;
    // A journal's name must be on the disk before the file is touched; so must the removal of
    // one settled before it, which could otherwise come back and be played again.
    if (!error && created)
        SyncFolderOf(journalPath);
    if (!error && size > expectedSize)
        error = Reserve(file.Get(), expectedSize, size - expectedSize);
    if (error) {
        // The file is untouched: no journal is needed (left whole, it would only complete the
        // patch at the next read).
        [[maybe_unused]] const int emptied = ftruncate(journalFile.Get(), 0);
        return error;
    }
    error = Apply(file.Get(), patches, size);
    // Done: the journal is spent. Emptied without a flush: played again after a power cut it
    // writes what the file holds already. After a failure it stays, and a read completes the
    // patch from it.
    if (!error && ftruncate(journalFile.Get(), 0) != 0)
        error = errno;
    return error;
}

int ReadPatchedFile(const std::string &path, std::string &contents)
{
    std::lock_guard lock(JournalLock());
    const std::string journalPath = PatchJournalPath(path);
    std::string text;
    const bool journalThere = ReadWholeFile(journalPath, text) == 0 && !text.empty();
    if (const int error = ReadWholeFile(path, contents); error != 0 || !journalThere)
        return error;
    Journal journal;
    struct stat identity {};
    // A journal cut short was being written before the file was touched: the file is whole.
    if (!patchjournal::ParseJournal(text, journal) || stat(path.c_str(), &identity) != 0)
        return 0;
    if (journal.form == Journal::Form::First)
        journal.sizeBefore = contents.size();
    const bool sameFile = identity.st_dev == journal.device && identity.st_ino == journal.inode;
    if (!patchjournal::MakesSense(journal) || !patchjournal::Fits(journal, contents, sameFile)) {
        contents.clear();
        return kJournalDoesNotFit;
    }
    patchjournal::ApplyInMemory(journal, contents);
    // On the disk too, where the file can be written; else the journal stays for the next read.
    const FileDescriptor file(open(path.c_str(), O_WRONLY | O_CLOEXEC));
    struct stat opened {};
    if (file.Get() < 0 || fstat(file.Get(), &opened) != 0 || opened.st_dev != identity.st_dev ||
        opened.st_ino != identity.st_ino)
        return 0;
    std::vector<FilePatch> patches;
    for (const patchjournal::Patch &patch : journal.patches)
        patches.push_back({patch.offset, patch.bytes});
    if (Apply(file.Get(), patches, journal.size) == 0)
        unlink(journalPath.c_str());
    return 0;
}

int ForgetPatchJournal(const std::string &path)
{
    std::lock_guard lock(JournalLock());
    const std::string journalPath = PatchJournalPath(path);
    struct stat found {};
    if (lstat(journalPath.c_str(), &found) != 0)
        return errno == ENOENT ? 0 : errno;
    // A folder, a pipe or a device is never read as a journal.
    if (!S_ISREG(found.st_mode) && !S_ISLNK(found.st_mode))
        return 0;
    if (S_ISREG(found.st_mode) && found.st_uid == geteuid() && found.st_nlink == 1) {
        const FileDescriptor journal(open(journalPath.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (journal.Get() >= 0)
            return ftruncate(journal.Get(), 0) != 0 || fsync(journal.Get()) != 0 ? errno : 0;
    }
    if (unlink(journalPath.c_str()) == 0 || errno == ENOENT) {
        SyncFolderOf(journalPath);
        return 0;
    }
    return errno == EPERM ? kJournalInTheWay : errno;
}
