#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A file that is brought from one state to the next by writing only the bytes that changed, in
// place, where rewriting it whole would cost a write of the whole file: a kill, a power cut or
// a full disk at any moment still leaves either the old state or the new one. The changes go
// first into a journal beside the file ("<file>.journal"), which is flushed to the disk before
// the file is touched; whoever reads the file reads it through ReadPatchedFile, which completes
// a patch cut short from its journal, and drops a journal that was itself cut short (the file
// was not touched yet).
//
// The journal names the file by its identity and by what each page of the patched ranges held
// before and after the patch, so that a copy of the folder taken while a patch was cut short,
// between its writes or inside one (a kill ends a long write at a page), still reads whole. It
// is made by the writer itself, as a file of its own: whatever else stands at its name (a link,
// a file of another account) is removed first, never written through. A journal is read as
// bytes anyone may have written: one whose patches no writer makes is refused like one that
// fits no state of the file.
//
// One process patches a file at a time; the journal is named after the file as it is written.

struct FilePatch
{
    std::uint64_t offset = 0;
    std::string_view bytes;
};

// The journal's path for the file.
std::string PatchJournalPath(const std::string &path);

// PatchFileSafely, with nothing written: the journal's name is taken by something the writer
// cannot remove (a folder). The file is to be replaced whole instead.
constexpr int kJournalInTheWay = -2;
// ReadPatchedFile, with nothing read: a whole journal beside the file is of no state the file
// passed through (a copy of the file changed since, a journal of another file, or one whose
// patches overflow, pass the end of the file or give it a size no patch gives).
constexpr int kJournalDoesNotFit = -3;

// Writes the patches into the existing file at the path and gives it the size, through the
// journal. The patches write something each, one after the other without overlapping, each
// starting inside the file as the ones before leave it; the size keeps them all and adds no
// byte they did not write: EINVAL, with nothing written, otherwise. The file must be the one
// whose identity and size are given (its state when it was last written): EAGAIN, with nothing
// written, when it is not (or is gone). The room the file
// grows by is taken before anything is written, so that a full disk leaves the file as it was.
// 0, or the errno value of a failure (or kJournalInTheWay); after a failure the file reads, through
// ReadPatchedFile, in its old state or its new one.
int PatchFileSafely(const std::string &path, const std::vector<FilePatch> &patches,
                    std::uint64_t size, unsigned long long device, unsigned long long inode,
                    std::uint64_t expectedSize);

// The journal of a patch of the file whose identity and bytes before the patch are given, as
// PatchFileSafely writes it before it touches the file.
std::string PatchJournalText(const std::vector<FilePatch> &patches, std::uint64_t size,
                             unsigned long long device, unsigned long long inode,
                             std::string_view before);

// Reads a regular file whole (as ReadWholeFile) in the state its journal leaves it: a patch a
// stop cut short is completed, on the disk where the file can be written and the journal then
// removed, else in what is read (a read-only folder). kJournalDoesNotFit, with nothing read,
// when a whole journal beside it fits no state of it.
int ReadPatchedFile(const std::string &path, std::string &contents);

// Before a patched file is replaced whole (called once the new file is on the disk, before it
// takes the name): its journal emptied on the disk, or whatever else stands at the journal's
// name removed, so that no journal of the file replaced can come back after a power cut and be
// played over the new one. 0, kJournalInTheWay, or the errno value of a failure.
int ForgetPatchJournal(const std::string &path);
