/*
 * Joins and looks up paths, reads whole files, and replaces files through a temporary file beside
 * the target. A FileReplacement creates the temporary when constructed, takes bytes through Write
 * and CopyFrom, remembers the first error, and gives the file its real name in Commit; without a
 * commit the destructor removes it. WriteFileAtomically and ReplaceFile both use it and differ
 * only in flushing to the disk. RemoveStaleTemporaryFiles recognises what dead writers left by the
 * process id in the name.
 */
#include "platform/files.h"

#include "platform/largecopy.h"
#include "platform/laterremovals.h"
#include "platform/process.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

std::string JoinPath(std::string_view folder, std::string_view name)
{
    if (folder.empty())
        return std::string(name);
    std::string path(folder);
    if (path.back() != '/')
        path += '/';
    // "a/" and "/b" give "a/b", not "a//b". With an empty folder the name was returned above as it
    // is, leading slash included.
    while (!name.empty() && name.front() == '/')
        name.remove_prefix(1);
    path += name;
    return path;
}

std::string PathFileName(std::string_view path)
{
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string PathFolder(std::string_view path)
{
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

std::string FileNamePart(std::string_view text)
{
    std::string part(text);
    for (char &character : part) {
        // Unsigned, because a UTF-8 byte such as 0xC3 would be negative in a signed char and pass
        // for a control character.
        const auto byte = static_cast<unsigned char>(character);
        if (character == '/' || character == '\\' || byte < 0x20 || byte == 0x7F)
            character = '_';
    }
    // Keeps the result from being a hidden file, "." or "..": "../x" ends as "_._x".
    if (!part.empty() && part.front() == '.')
        part.front() = '_';
    return part;
}

std::string FindFileNoCase(std::string_view folder, std::string_view name)
{
    const std::string folderPath = folder.empty() ? std::string(".") : std::string(folder);
    const std::string wanted(name);
    std::string found;
    if (DIR *dir = opendir(folderPath.c_str())) {
        while (dirent *entry = readdir(dir)) {
            // An exact match wins over one that differs in case, so the search goes on after a
            // caseless match, and the first of those is kept.
            if (std::string_view(entry->d_name) == wanted) {
                found = wanted;
                break;
            }
            if (found.empty() && strcasecmp(entry->d_name, wanted.c_str()) == 0)
                found = entry->d_name;
        }
        closedir(dir);
    }
    // With no match the name asked for comes back, so the caller's open reports the missing file,
    // or creates it under that spelling.
    return JoinPath(folder, found.empty() ? wanted : found);
}

std::vector<std::string> ListFilesWithExtension(const std::string &folder,
                                                std::string_view extension)
{
    std::vector<std::string> names;
    DIR *dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return names;
    const std::string wanted(extension);
    while (const dirent *entry = readdir(dir)) {
        const std::string_view name(entry->d_name);
        // The tail reaches to the end of d_name, so its data ends in the null that strcasecmp
        // needs.
        if (name.size() < wanted.size() ||
            strcasecmp(name.substr(name.size() - wanted.size()).data(), wanted.c_str()) != 0)
            continue;
        struct stat st {};
        const std::string path = JoinPath(folder, name);
        // A link that leads nowhere is listed: whoever opens it is told why it cannot.
        if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            continue;
        names.emplace_back(name);
    }
    closedir(dir);
    return names;
}

std::string ResolvePathNoCase(std::string_view path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return FindFileNoCase("", path);
    // The slash stays with the folder, so "/name" is looked up in "/" and not in the current
    // folder.
    return FindFileNoCase(path.substr(0, slash + 1), path.substr(slash + 1));
}

// ReadWholeFile returns this constant among errno values, so it has to be one.
static_assert(kNotRegularFile == EINVAL);

namespace {

constexpr std::string_view kTemporaryMark = ".~";
constexpr std::size_t kRandomPartLength = 6;

// The writer's process id of a temporary file name "<target>.~<pid>.XXXXXX", or 0 when the name
// is not one.
int TemporaryFileWriter(std::string_view name)
{
    // Worked example: "a.txt.~123.AbCdEf" has 17 characters, so the last dot must stand at 17 - 6
    // - 1 = 10; the mark is found at 5, and the digits between them give 123.
    if (name.size() < kRandomPartLength + 1)
        return 0;
    const std::size_t dot = name.size() - kRandomPartLength - 1;
    if (name[dot] != '.')
        return 0;
    for (const char c : name.substr(dot + 1))
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return 0;
    // The last mark counts, as the target's own name may contain one. A mark at 0 would mean an
    // empty target, and one that touches the dot has no digits.
    const std::size_t mark = name.rfind(kTemporaryMark, dot);
    if (mark == std::string_view::npos || mark == 0 || mark + kTemporaryMark.size() >= dot)
        return 0;
    int pid = 0;
    for (const char c : name.substr(mark + kTemporaryMark.size(), dot - mark - kTemporaryMark.size())) {
        // The limit is tested before the multiplication: at most 100000000 * 10 + 9, which fits an
        // int.
        if (!std::isdigit(static_cast<unsigned char>(c)) || pid > 100000000)
            return 0;
        pid = pid * 10 + (c - '0');
    }
    return pid;
}

// "<target>.XXXXXX", the temporary name writers used before they put their id in it.
bool IsEarlierTemporaryOf(std::string_view name, const std::string &target)
{
    // For target "a.txt" the name must have 5 + 1 + 6 = 12 characters; the target part matches in
    // any letter case.
    if (name.size() != target.size() + 1 + kRandomPartLength || name[target.size()] != '.' ||
        strncasecmp(name.data(), target.c_str(), target.size()) != 0)
        return false;
    for (const char c : name.substr(target.size() + 1))
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return false;
    return true;
}

} // namespace

// Returns 0 or an errno value. After a failed read the contents may be partly filled, so they
// count only when the result is 0.
int ReadWholeFile(const std::string &path, std::string &contents)
{
    contents.clear();
    // Not blocking: opening a pipe with no writer would wait for one without end.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        // A folder can be opened for reading without an error, so it is told apart here.
        const int error = S_ISDIR(info.st_mode) ? EISDIR : kNotRegularFile;
        close(fd);
        return error;
    }
    // The size is known: the text is read into room made for it once, never grown and copied
    // piece by piece (a long race's file is tens of megabytes). What the file gained since its
    // size was taken, or holds beyond a size it does not tell, is added after it.
    contents.reserve(static_cast<size_t>(info.st_size));
    // Stands between the reserve, which settles where the buffer is, and the resize, which writes
    // to it for the first time.
    AdviseLargePages(contents.data(), contents.capacity());
    contents.resize(static_cast<size_t>(info.st_size));
    size_t filled = 0;
    char buffer[65536];
    for (;;) {
        // Once the room is full, reads go through the side buffer; for a file of unchanged size
        // that is the one read that returns 0 and ends the loop.
        const bool inRoom = filled < contents.size();
        const ssize_t got = inRoom ? read(fd, contents.data() + filled, contents.size() - filled)
                                   : read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            close(fd);
            return error;
        }
        if (got == 0)
            break;
        if (inRoom) {
            filled += static_cast<size_t>(got);
        } else {
            contents.append(buffer, static_cast<size_t>(got));
            filled = contents.size();
        }
    }
    // Cuts off the zeros left over when the file became shorter than the size taken.
    contents.resize(filled);
    close(fd);
    return 0;
}

// write may take fewer bytes than offered, so the loop drops what went and offers the rest.
// Returns 0 or the errno value.
static int WriteAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t put = write(fd, data.data(), data.size());
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data.remove_prefix(static_cast<size_t>(put));
    }
    return 0;
}

FileReplacement::FileReplacement(const std::string &path, unsigned mode, bool flushToDisk)
    : m_path(path), m_mode(mode), m_flushToDisk(flushToDisk)
{
    struct stat existing {};
    // An existing target's permission bits replace the mode asked for, which serves new files
    // only.
    if (stat(path.c_str(), &existing) == 0)
        m_mode = existing.st_mode & 07777;
    // Beside the target, because a rename works only within one file system.
    m_temporary = path + std::string(kTemporaryMark) + std::to_string(getpid()) + ".XXXXXX";
    // mkstemp fills in the X's in place, so m_temporary then holds the real name. The file starts
    // readable by its owner only; Commit sets the final mode.
    m_fd = mkstemp(m_temporary.data());
    if (m_fd < 0)
        m_error = errno;
}

FileReplacement::~FileReplacement()
{
    Abandon();
}

void FileReplacement::Abandon()
{
    m_removalsHold.reset();
    // Commit has already set m_fd to -1, so destroying a committed replacement removes nothing.
    if (m_fd < 0)
        return;
    close(m_fd);
    m_fd = -1;
    unlink(m_temporary.c_str());
}

int FileReplacement::Write(std::string_view bytes)
{
    // After the first error further writes are skipped and the same error is returned, so a caller
    // may write repeatedly and check only Commit.
    if (m_error == 0 && m_fd >= 0)
        m_error = WriteAll(m_fd, bytes);
    return m_error;
}

void FileReplacement::StartFlush()
{
    // Only a hint: the flush at the commit reports what fails.
    if (m_error != 0 || m_fd < 0 || !m_flushToDisk)
        return;
    const off_t end = lseek(m_fd, 0, SEEK_CUR);
    // Each call covers only what was added since the last: after 4096 bytes, then 10000, the
    // second starts at 4096 with length 5904.
    if (end <= m_flushStarted)
        return;
    // Starts the writing without waiting for it to finish.
    sync_file_range(m_fd, m_flushStarted, end - m_flushStarted, SYNC_FILE_RANGE_WRITE);
    m_flushStarted = end;
}

int FileReplacement::CopyFrom(const std::string &source, unsigned long long offset,
                              unsigned long long length)
{
    if (m_error != 0 || m_fd < 0)
        return m_error;
    const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return m_error = errno;
    off_t from = static_cast<off_t>(offset);
    while (length > 0) {
        // Advances 'from' itself and writes at m_fd's own position, so Write and CopyFrom calls
        // can be mixed and their bytes follow in call order.
        ssize_t copied = copy_file_range(in, &from, m_fd, nullptr, length, 0);
        if (copied < 0 && errno == EINTR)
            continue;
        // A result of 0 also goes to the buffer: the read there tells whether the source has
        // really ended.
        if (copied <= 0) {
            // Across file systems, or where the call is missing: through a buffer.
            if (copied < 0 && errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL) {
                m_error = errno;
                break;
            }
            char buffer[65536];
            const ssize_t got = pread(in, buffer, std::min<unsigned long long>(sizeof buffer, length), from);
            if (got <= 0) {
                // A source that ends before 'length' bytes is an error, never a short copy
                // reported as success.
                m_error = got < 0 ? errno : EIO;
                break;
            }
            if ((m_error = WriteAll(m_fd, std::string_view(buffer, static_cast<size_t>(got)))) != 0)
                break;
            // pread leaves 'from' where it was, unlike copy_file_range.
            from += got;
            copied = got;
        }
        length -= static_cast<unsigned long long>(copied);
    }
    close(in);
    return m_error;
}

// Takes the target's name for the new file by exchanging the two, where the target is a file
// and the system can: the old file then stands under the temporary name, for a removal that
// need not be waited for. A rename over the old file frees its blocks at once, which on some
// file systems costs more than writing the new file.
static bool ExchangedWithOldFile(const std::string &temporary, const std::string &target)
{
    struct stat old {};
    // lstat, so that a target that is a link is not exchanged but left to the rename. An exchange
    // also needs both names to exist, so a new target takes the rename too.
    return lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode) &&
           renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0;
}

static void FlushFolderOf(const std::string &path)
{
    const auto slash = path.rfind('/');
    // "a/b" gives "a/", "/b" gives "/", and a bare name the current folder.
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
    }
}

int FileReplacement::Commit(const std::function<void()> &beforeReplacing)
{
    // A second Commit ends here, with the earlier error or EBADF.
    if (m_fd < 0)
        return m_error != 0 ? m_error : EBADF;
    int error = m_error;
    // Set before the fsync, so that the flush covers the mode as well; fchmod is not narrowed by
    // the umask.
    if (!error && fchmod(m_fd, m_mode) != 0)
        error = errno;
    if (!error && m_flushToDisk && fsync(m_fd) != 0)
        error = errno;
    const int fd = m_fd;
    // Cleared before the close, so that the destructor does not close the descriptor again.
    m_fd = -1;
    if (close(fd) != 0 && !error)
        error = errno;
    // Called only when the new file is complete and closed, while the target still has its old
    // contents.
    if (!error && beforeReplacing)
        beforeReplacing();
    const bool exchanged = !error && m_removeOldLater && ExchangedWithOldFile(m_temporary, m_path);
    // The ordinary way, and the fallback when the exchange was not possible.
    if (!error && !exchanged && rename(m_temporary.c_str(), m_path.c_str()) != 0)
        error = errno;
    if (error) {
        // The target has not been touched on any path that leads here.
        unlink(m_temporary.c_str());
        m_removalsHold.reset();
        return m_error = error;
    }
    // The new name must reach the disk too, or a power cut could bring back the old file; only
    // then may the old one go, which a kill before its removal leaves under the temporary name.
    if (m_flushToDisk)
        FlushFolderOf(m_path);
    m_removalsHold.reset();
    if (exchanged)
        RemoveLater(m_temporary);
    return 0;
}

static int ReplaceWholeFile(const std::string &path, std::string_view contents, unsigned mode,
                            bool flushToDisk)
{
    FileReplacement file(path, mode, flushToDisk);
    // The result can be dropped: Commit returns the same error and leaves the target alone.
    file.Write(contents);
    return file.Commit();
}

std::string FollowLinks(const std::string &path)
{
    // As many links as the system follows itself before it gives up on a loop.
    constexpr int kMostLinks = 40;
    std::string file = path;
    for (int followed = 0; followed < kMostLinks; ++followed) {
        struct stat entry {};
        if (lstat(file.c_str(), &entry) != 0 || !S_ISLNK(entry.st_mode))
            return file;
        // One byte more than the link's length, so a link that grew since the lstat fills the
        // buffer and is noticed below. Where the size is given as 0, 255 is assumed.
        std::string target(static_cast<std::size_t>(entry.st_size > 0 ? entry.st_size : 255) + 1, '\0');
        const ssize_t length = readlink(file.c_str(), target.data(), target.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= target.size())
            return file;
        target.resize(static_cast<std::size_t>(length));
        const std::string folder = PathFolder(file);
        // A relative target counts from the link's own folder: "a/l" pointing to "b" gives "a/b".
        file = target.front() == '/' || folder.empty() ? target : JoinPath(folder, target);
    }
    return file;
}

int WriteFileAtomically(const std::string &path, std::string_view contents, unsigned mode)
{
    return ReplaceWholeFile(path, contents, mode, true);
}

int ReplaceFile(const std::string &path, std::string_view contents, unsigned mode)
{
    return ReplaceWholeFile(path, contents, mode, false);
}

int WriteNewFile(const std::string &path, std::string_view contents, unsigned mode)
{
    // O_EXCL fails with EEXIST when the name is taken, so the unlink below can only meet a file
    // created here.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return errno;
    int error = WriteAll(fd, contents);
    if (!error && fsync(fd) != 0)
        error = errno;
    if (close(fd) != 0 && !error)
        error = errno;
    if (error)
        unlink(path.c_str());
    return error;
}

int RemoveStaleTemporaryFiles(const std::string &folder,
                              const std::vector<std::string> &earlierFormTargets)
{
    int removed = 0;
    DIR *dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return 0;
    const int self = getpid();
    while (const dirent *entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        const int writer = TemporaryFileWriter(name);
        bool earlier = false;
        for (const std::string &target : earlierFormTargets)
            earlier = earlier || IsEarlierTemporaryOf(name, target);
        // A file with this process's own id counts as stale, since ids are used again. So call
        // this before the process has a replacement of its own open in the folder.
        if (!earlier && (writer == 0 || (writer != self && ProcessIsAlive(writer))))
            continue;
        const std::string path = JoinPath(folder, entry->d_name);
        struct stat info {};
        // lstat keeps links and folders with such names from being removed or counted.
        if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && unlink(path.c_str()) == 0)
            ++removed;
    }
    closedir(dir);
    return removed;
}

int MakeFolder(const std::string &path)
{
    if (mkdir(path.c_str(), 0755) == 0)
        return 0;
    // Saved at once, because the stat below may change errno.
    const int error = errno;
    struct stat st {};
    // A folder that is already there counts as success; anything else under the name gives
    // ENOTDIR. Parent folders are not made.
    if (error == EEXIST)
        return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    return error;
}

bool FileExists(const std::string &path)
{
    struct stat st {};
    // True for folders too; a link counts only when its target exists.
    return stat(path.c_str(), &st) == 0;
}

bool GetFileStamp(const std::string &path, FileStamp &stamp)
{
    struct stat st {};
    // On failure the stamp keeps its earlier values.
    if (stat(path.c_str(), &st) != 0)
        return false;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modifiedNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return true;
}

void CrLfText::Line(std::string_view line)
{
    m_text.append(line);
    m_text.append("\r\n");
}

std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        // Without a further newline 'end' is npos, and substr takes all the rest.
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.emplace_back(line);
        // "a\r\nb\n" gives "a" and "b" with no empty line after the last newline, while "a\n\nb"
        // keeps the empty line in the middle.
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}
