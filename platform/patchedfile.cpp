#include "platform/patchedfile.h"

#include "platform/files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

// The journal: a header, the patches one after the other (offset, length, bytes), and a check
// sum of all that went before it. Numbers are 64-bit, little-endian as the machine has them (a
// journal is only ever read back on the machine that wrote it).
//
//   magic "TAVPATCH", device, inode, final size, patch count, patches..., checksum

namespace {

constexpr char kMagic[8] = {'T', 'A', 'V', 'P', 'A', 'T', 'C', 'H'};

// A patch and a settle of the same file never run at once in the process.
std::mutex &JournalLock()
{
    static std::mutex lock;
    return lock;
}

std::uint64_t Checksum(std::string_view bytes)
{
    // FNV-1a, 64 bits: a journal cut short or torn by a power cut does not pass.
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

void Put(std::string &out, std::uint64_t value)
{
    out.append(reinterpret_cast<const char *>(&value), sizeof value);
}

bool Take(std::string_view &in, std::uint64_t &value)
{
    if (in.size() < sizeof value)
        return false;
    std::memcpy(&value, in.data(), sizeof value);
    in.remove_prefix(sizeof value);
    return true;
}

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

struct Journal
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::vector<FilePatch> patches;
};

// The journal's patches point into the text; false when it is not a whole journal.
bool ParseJournal(std::string_view text, Journal &journal)
{
    if (text.size() < sizeof kMagic + 5 * 8 || std::memcmp(text.data(), kMagic, sizeof kMagic) != 0)
        return false;
    std::string_view sum = text.substr(text.size() - 8);
    std::uint64_t expected = 0;
    if (!Take(sum, expected) || Checksum(text.substr(0, text.size() - 8)) != expected)
        return false;
    std::string_view in = text.substr(sizeof kMagic, text.size() - sizeof kMagic - 8);
    std::uint64_t count = 0;
    if (!Take(in, journal.device) || !Take(in, journal.inode) || !Take(in, journal.size) ||
        !Take(in, count))
        return false;
    for (std::uint64_t i = 0; i < count; ++i) {
        FilePatch patch;
        std::uint64_t length = 0;
        if (!Take(in, patch.offset) || !Take(in, length) || in.size() < length)
            return false;
        patch.bytes = in.substr(0, length);
        in.remove_prefix(length);
        journal.patches.push_back(patch);
    }
    return in.empty();
}

} // namespace

std::string PatchJournalPath(const std::string &path)
{
    return path + ".journal";
}

std::string PatchJournalText(const std::vector<FilePatch> &patches, std::uint64_t size,
                             unsigned long long device, unsigned long long inode)
{
    std::string journal(kMagic, sizeof kMagic);
    Put(journal, device);
    Put(journal, inode);
    Put(journal, size);
    Put(journal, patches.size());
    for (const FilePatch &patch : patches) {
        Put(journal, patch.offset);
        Put(journal, patch.bytes.size());
        journal.append(patch.bytes);
    }
    Put(journal, Checksum(journal));
    return journal;
}

int PatchFileSafely(const std::string &path, const std::vector<FilePatch> &patches,
                    std::uint64_t size, unsigned long long device, unsigned long long inode,
                    std::uint64_t expectedSize)
{
    std::lock_guard lock(JournalLock());
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? EAGAIN : errno;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != device || st.st_ino != inode ||
        static_cast<std::uint64_t>(st.st_size) != expectedSize) {
        close(fd);
        return EAGAIN;
    }

    const std::string journal = PatchJournalText(patches, size, device, inode);

    const std::string journalPath = PatchJournalPath(path);
    bool created = false;
    int journalFd = open(journalPath.c_str(), O_RDWR | O_CLOEXEC);
    if (journalFd < 0 && errno == ENOENT) {
        journalFd = open(journalPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        created = journalFd >= 0;
    }
    if (journalFd < 0) {
        const int error = errno;
        close(fd);
        return error;
    }
    int error = WriteAllAt(journalFd, journal, 0);
    if (!error && ftruncate(journalFd, static_cast<off_t>(journal.size())) != 0)
        error = errno;
    if (!error && fdatasync(journalFd) != 0)
        error = errno;
    // A journal's name must be on the disk before the file is touched; so must the removal of
    // one settled before it, which could otherwise come back and be played again.
    if (!error && created)
        SyncFolderOf(journalPath);
    if (!error)
        error = Apply(fd, patches, size);
    // Done: the journal is spent. Emptied without a flush: played again after a power cut it
    // writes what the file holds already.
    if (!error && ftruncate(journalFd, 0) != 0)
        error = errno;
    close(journalFd);
    close(fd);
    return error;
}

void SettlePatchedFile(const std::string &path)
{
    std::lock_guard lock(JournalLock());
    const std::string journalPath = PatchJournalPath(path);
    std::string text;
    if (ReadWholeFile(journalPath, text) != 0)
        return;
    Journal journal;
    if (!text.empty() && ParseJournal(text, journal)) {
        const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
        struct stat st {};
        if (fd >= 0) {
            const bool forFile = fstat(fd, &st) == 0 && st.st_dev == journal.device && st.st_ino == journal.inode;
            const int error = forFile ? Apply(fd, journal.patches, journal.size) : 0;
            close(fd);
            // Kept for the next try when the file could not take it.
            if (error)
                return;
        }
    }
    unlink(journalPath.c_str());
}

int ForgetPatchJournal(const std::string &path)
{
    std::lock_guard lock(JournalLock());
    const int fd = open(PatchJournalPath(path).c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? 0 : errno;
    int error = ftruncate(fd, 0) != 0 ? errno : 0;
    if (!error && fsync(fd) != 0)
        error = errno;
    close(fd);
    return error;
}
