#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A file that is brought from one state to the next by writing only the bytes that changed, in
// place, where rewriting it whole would cost a write of the whole file: a kill or a power cut
// at any moment still leaves either the old state or the new one. The changes go first into a
// journal beside the file ("<file>.journal"), which is flushed to the disk before the file is
// touched; a patch cut short is completed from it (SettlePatchedFile) before the file is read
// again, and a journal that was itself cut short is dropped, the file untouched.
//
// One process patches a file at a time; the journal is named after the file as it is written.

struct FilePatch
{
    std::uint64_t offset = 0;
    std::string_view bytes;
};

// The journal's path for the file.
std::string PatchJournalPath(const std::string &path);

// Writes the patches into the existing file at the path and gives it the size, through the
// journal. The file must be the one whose identity and size are given (its state when it was
// last written): EAGAIN, with nothing written, when it is not (or is gone). 0, or the errno value of a
// failure; after a failure the file is in its old state or its new one once settled.
int PatchFileSafely(const std::string &path, const std::vector<FilePatch> &patches,
                    std::uint64_t size, unsigned long long device, unsigned long long inode,
                    std::uint64_t expectedSize);

// The journal of a patch, as PatchFileSafely writes it before it touches the file.
std::string PatchJournalText(const std::vector<FilePatch> &patches, std::uint64_t size,
                             unsigned long long device, unsigned long long inode);

// Completes a patch of the file that a stop cut short, or drops a journal left incomplete, and
// removes the journal. Nothing when there is none.
void SettlePatchedFile(const std::string &path);

// Before a patched file is replaced whole: its journal emptied on the disk, so that no journal
// of the file replaced can come back after a power cut and be played over the new one.
int ForgetPatchJournal(const std::string &path);
