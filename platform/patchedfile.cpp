#include "platform/patchedfile.h"

#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

// The journal: a header, the patches one after the other, and a check sum of all that went
// before it. Numbers are 64-bit, little-endian as the machine has them (a journal is only ever
// read back on the machine that wrote it, or on a copy of its folder there).
//
//   magic "TAVPATC2", device, inode, size before, size after, patch count,
//   patches (offset, length, check sum of the bytes the range held before, bytes)..., checksum
//
// Journals of the first form ("TAVPATCH", device, inode, size after, patch count, patches
// without the check sum of what they replace) are still played over the file they name.

namespace {

constexpr char kMagic[8] = {'T', 'A', 'V', 'P', 'A', 'T', 'C', '2'};
constexpr char kFirstMagic[8] = {'T', 'A', 'V', 'P', 'A', 'T', 'C', 'H'};

// A patch and a read of the same file never run at once in the process.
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

// The part of a patch's range that the file held before it: the range cut to the old size.
std::pair<std::uint64_t, std::uint64_t> RangeBefore(std::uint64_t offset, std::size_t length,
                                                    std::uint64_t sizeBefore)
{
    const std::uint64_t from = std::min(offset, sizeBefore);
    return {from, std::min(offset + length, sizeBefore) - from};
}

std::string JournalText(const std::vector<FilePatch> &patches, std::uint64_t size,
                        unsigned long long device, unsigned long long inode,
                        std::uint64_t sizeBefore, const std::vector<std::uint64_t> &sumsBefore)
{
    std::string journal(kMagic, sizeof kMagic);
    Put(journal, device);
    Put(journal, inode);
    Put(journal, sizeBefore);
    Put(journal, size);
    Put(journal, patches.size());
    for (std::size_t i = 0; i < patches.size(); ++i) {
        Put(journal, patches[i].offset);
        Put(journal, patches[i].bytes.size());
        Put(journal, sumsBefore[i]);
        journal.append(patches[i].bytes);
    }
    Put(journal, Checksum(journal));
    return journal;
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

struct JournalPatch
{
    std::uint64_t offset = 0;
    std::string_view bytes;
    std::uint64_t sumBefore = 0;
};

struct Journal
{
    bool first = false; // of the first form: no check sums of what the patches replace
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t sizeBefore = 0;
    std::uint64_t size = 0;
    std::vector<JournalPatch> patches;
};

// The journal's patches point into the text; false when it is not a whole journal.
bool ParseJournal(std::string_view text, Journal &journal)
{
    if (text.size() < sizeof kMagic + 5 * 8)
        return false;
    journal.first = std::memcmp(text.data(), kFirstMagic, sizeof kFirstMagic) == 0;
    if (!journal.first && std::memcmp(text.data(), kMagic, sizeof kMagic) != 0)
        return false;
    std::string_view sum = text.substr(text.size() - 8);
    std::uint64_t expected = 0;
    if (!Take(sum, expected) || Checksum(text.substr(0, text.size() - 8)) != expected)
        return false;
    std::string_view in = text.substr(sizeof kMagic, text.size() - sizeof kMagic - 8);
    std::uint64_t count = 0;
    if (!Take(in, journal.device) || !Take(in, journal.inode) ||
        (!journal.first && !Take(in, journal.sizeBefore)) || !Take(in, journal.size) || !Take(in, count))
        return false;
    for (std::uint64_t i = 0; i < count; ++i) {
        JournalPatch patch;
        std::uint64_t length = 0;
        if (!Take(in, patch.offset) || !Take(in, length) ||
            (!journal.first && !Take(in, patch.sumBefore)) || in.size() < length)
            return false;
        patch.bytes = in.substr(0, length);
        in.remove_prefix(length);
        journal.patches.push_back(patch);
    }
    return in.empty();
}

// Whether the journal completes the file as it was read. The file must have a size it has on
// the way from the old state to the new one; then it is the file the journal was written for
// (whose pages a power cut may have left part old, part new), or a copy of it in a state the
// patch passes through: each patched range holding what it held before or what the patch puts
// there.
bool Fits(const Journal &journal, std::string_view file, const struct stat &identity)
{
    const bool same = identity.st_dev == journal.device && identity.st_ino == journal.inode;
    if (journal.first)
        return same;
    const std::uint64_t size = file.size();
    bool sizeOnTheWay = size == journal.sizeBefore || size == journal.size;
    for (const JournalPatch &patch : journal.patches)
        sizeOnTheWay = sizeOnTheWay || size == std::max(journal.sizeBefore, patch.offset + patch.bytes.size());
    if (!sizeOnTheWay || same)
        return sizeOnTheWay;
    for (const JournalPatch &patch : journal.patches) {
        const std::uint64_t end = patch.offset + patch.bytes.size();
        const bool written = end <= size && file.substr(patch.offset, patch.bytes.size()) == patch.bytes;
        const auto [from, length] = RangeBefore(patch.offset, patch.bytes.size(), journal.sizeBefore);
        const bool before = from + length <= size && Checksum(file.substr(from, length)) == patch.sumBefore;
        if (!written && !before)
            return false;
    }
    return true;
}

void ApplyInMemory(const Journal &journal, std::string &file)
{
    for (const JournalPatch &patch : journal.patches) {
        if (file.size() < patch.offset + patch.bytes.size())
            file.resize(patch.offset + patch.bytes.size(), '\0');
        file.replace(patch.offset, patch.bytes.size(), patch.bytes);
    }
    file.resize(journal.size, '\0');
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
    std::vector<std::uint64_t> sums;
    for (const FilePatch &patch : patches) {
        const auto [from, length] = RangeBefore(patch.offset, patch.bytes.size(), before.size());
        sums.push_back(Checksum(before.substr(from, length)));
    }
    return JournalText(patches, size, device, inode, before.size(), sums);
}

int PatchFileSafely(const std::string &path, const std::vector<FilePatch> &patches,
                    std::uint64_t size, unsigned long long device, unsigned long long inode,
                    std::uint64_t expectedSize)
{
    std::lock_guard lock(JournalLock());
    const FileDescriptor file(open(path.c_str(), O_RDWR | O_CLOEXEC));
    if (file.Get() < 0)
        return errno == ENOENT ? EAGAIN : errno;
    struct stat st {};
    if (fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != device ||
        st.st_ino != inode || static_cast<std::uint64_t>(st.st_size) != expectedSize)
        return EAGAIN;

    // What the patched ranges hold now, by which a copy of the file is known as this one.
    std::vector<std::uint64_t> sums;
    std::string before;
    for (const FilePatch &patch : patches) {
        const auto [from, length] = RangeBefore(patch.offset, patch.bytes.size(), expectedSize);
        if (const int error = ReadAllAt(file.Get(), before, from, length))
            return error;
        sums.push_back(Checksum(before));
    }
    const std::string journal = JournalText(patches, size, device, inode, expectedSize, sums);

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
    if (!ParseJournal(text, journal) || stat(path.c_str(), &identity) != 0)
        return 0;
    if (!Fits(journal, contents, identity)) {
        contents.clear();
        return kJournalDoesNotFit;
    }
    ApplyInMemory(journal, contents);
    // On the disk too, where the file can be written; else the journal stays for the next read.
    const FileDescriptor file(open(path.c_str(), O_WRONLY | O_CLOEXEC));
    struct stat opened {};
    if (file.Get() < 0 || fstat(file.Get(), &opened) != 0 || opened.st_dev != identity.st_dev ||
        opened.st_ino != identity.st_ino)
        return 0;
    std::vector<FilePatch> patches;
    for (const JournalPatch &patch : journal.patches)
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
