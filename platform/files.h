#pragma once

#include "platform/laterremovals.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// File services shared by every file the system writes: whole-file reads, atomic replacement,
// CR LF text and names found without regard to letter case. Failures return the errno value
// (0 on success) so that callers can show the file error text for the cause.

// Joins a folder and a name with '/', leaving a single separator.
std::string JoinPath(std::string_view folder, std::string_view name);

// The last component of a path, and the path before it without its '/' (empty when there is
// none).
std::string PathFileName(std::string_view path);
std::string PathFolder(std::string_view path);

// A text of the race data (a class name, a car number) as part of a file name: path
// separators, control characters and a leading '.' become '_', so that the file stays in the
// folder it is written to and is not hidden.
std::string FileNamePart(std::string_view text);

// The path of an entry of the folder whose name equals the given one ignoring ASCII case, or
// folder/name when there is none (so a new file is created under the name given).
std::string FindFileNoCase(std::string_view folder, std::string_view name);

// The names of the folder's entries that are not folders and whose names end with the extension
// (".csv"), ignoring ASCII case; a name that is the extension alone is listed too. Empty when the
// folder cannot be read.
std::vector<std::string> ListFilesWithExtension(const std::string &folder,
                                                std::string_view extension);

// Like FindFileNoCase for a full path: only the last component is matched without case.
std::string ResolvePathNoCase(std::string_view path);

// The file a path names through its symbolic links, followed to the end (a link's relative
// target is taken from the link's folder); the path itself when it is no link. A file written
// or locked there keeps the links that lead to it.
std::string FollowLinks(const std::string &path);

// Reads a regular file whole. Something else is refused without waiting on it: a folder with
// EISDIR, a pipe, a socket or a device with kNotRegularFile.
int ReadWholeFile(const std::string &path, std::string &contents);
constexpr int kNotRegularFile = 22; // EINVAL

// Creates a new file with the contents; EEXIST, writing nothing, when the name is taken.
int WriteNewFile(const std::string &path, std::string_view contents, unsigned mode = 0644);

// Writes a temporary file in the same folder, flushes it to the disk and renames it over the
// target, so that a crash or a power cut leaves either the old file or the new one whole.
// A new file gets the mode given; an existing file keeps its own. The temporary file is named
// "<target>.~<process id>.XXXXXX", so that one a crash left behind can be told from one being
// written.
int WriteFileAtomically(const std::string &path, std::string_view contents, unsigned mode = 0644);

// The same replacement without waiting for the disk: for files that are rewritten every second
// or can be made again (the live web data, the exports). A reader never sees a partial file; a
// power cut may bring back the old one.
int ReplaceFile(const std::string &path, std::string_view contents, unsigned mode = 0644);

// ReplaceFile for a file written piece by piece, so that it is never held whole: the pieces go
// into the temporary file, and Commit renames it over the target. One not committed leaves no
// trace. Errors are values of errno; the first one sticks and ends the writing.
class FileReplacement
{
public:
    explicit FileReplacement(const std::string &path, unsigned mode = 0644, bool flushToDisk = false);
    ~FileReplacement();
    FileReplacement(const FileReplacement &) = delete;
    FileReplacement &operator=(const FileReplacement &) = delete;

    int Write(std::string_view bytes);
    // A file flushed at its commit: the disk starts taking what was written so far, without a
    // wait, so that the commit's flush waits only for the rest. For a writer off the window's
    // thread: the start itself may wait for a busy disk.
    void StartFlush();
    // Copies the bytes of another file from the offset on, without taking them through memory
    // where the system can.
    int CopyFrom(const std::string &source, unsigned long long offset, unsigned long long length);
    // The file the commit replaces is removed on a thread of its own (RemoveLater): for a
    // writer that replaces many files in a row, or a large one (removing it frees its blocks,
    // which can cost more than writing the new one). The two files exchange their names, so that
    // the name always holds a whole file; one flushed at its commit has the exchange on the disk
    // (its folder flushed) before the old file is handed over.
    void RemoveOldFileLater() { m_removeOldLater = true; }
    // Renames the file over the target; beforeReplacing runs once the new file is whole (on
    // the disk, for a file flushed at its commit), just before it takes the target's name.
    int Commit(const std::function<void()> &beforeReplacing = nullptr);

private:
    void Abandon();

    std::string m_path;
    std::string m_temporary;
    unsigned m_mode;
    bool m_flushToDisk;
    bool m_removeOldLater = false;
    // The files replaced before wait to be removed until this one is written.
    std::optional<LaterRemovalsHold> m_removalsHold{std::in_place};
    int m_fd = -1;
    int m_error = 0;
    long long m_flushStarted = 0; // the bytes before it are on their way to the disk
};

// Removes from the folder the temporary files of atomic writes whose writer is no longer
// running (or is this process: called at start, before it writes anything), and those of the
// earlier form "<target>.XXXXXX" of the targets named (found without regard to letter case).
// The count removed.
int RemoveStaleTemporaryFiles(const std::string &folder,
                              const std::vector<std::string> &earlierFormTargets = {});

int MakeFolder(const std::string &path);
bool FileExists(const std::string &path);

// What tells one state of a file from the next: its identity, size and modification time.
struct FileStamp
{
    unsigned long long device = 0;
    unsigned long long inode = 0;
    long long size = 0;
    long long modifiedNs = 0;
    bool operator==(const FileStamp &) const = default;
};
// False when there is no such file.
bool GetFileStamp(const std::string &path, FileStamp &stamp);

// Collects text lines and ends each with CR LF.
class CrLfText
{
public:
    void Line(std::string_view line);
    const std::string &Text() const { return m_text; }

private:
    std::string m_text;
};

// Splits text into lines, accepting CR LF or LF ends; a last line without an end is kept.
std::vector<std::string> SplitLines(std::string_view text);
