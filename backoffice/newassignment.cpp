/*
 * Checks a typed list name and then makes the list's two files, each on its own, so that a
 * half-made list is completed without touching what it already holds.
 */
#include "backoffice/newassignment.h"

#include "backoffice/assignfolder.h"
#include "platform/cformat.h"
#include "platform/fileerrors.h"
#include "platform/files.h"
#include "platform/messagebox.h"

namespace {

constexpr const char *kInvalidNameText =
    "Invalid Name! A list name may not contain / \\ : * ? \" < > |, control characters or \"..\".";

std::string Trimmed(const std::string &text)
{
    constexpr const char *kWhiteSpace = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string::npos)
        return {};
    // A character that is not white space exists here, so the second search cannot fail: " A B "
    // gives first 1, last 3 and a length of 3.
    return text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
}

// Writes the file unless the list has it already; a failure shows its cause.
void MakeFileOnce(const std::string &path, const std::string &contents)
{
    if (FileExists(path))
        return;
    // The result is an error code, with zero for success.
    if (const int error = WriteFileAtomically(path, contents))
        ShowMessageBox(FileErrorText(error));
}

} // namespace

bool IsPortableListName(const std::string &name)
{
    // Two dots are refused anywhere in the name, so "A..B" fails too.
    if (name.empty() || name.find("..") != std::string::npos)
        return false;
    for (const char c : name) {
        // Where char is signed, bytes from 0x80 up are negative and would be refused as control
        // characters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos)
            return false;
    }
    return true;
}

NewAssignmentResult MakeNewAssignment(const std::string &typedName, float defaultTrackLength)
{
    const std::string name = Trimmed(typedName);
    if (name.empty()) {
        ShowMessageBox("Please Enter Name!", "Tavrick", MB_OK, MB_ICONWARNING);
        return NewAssignmentResult::EmptyName;
    }
    if (!IsPortableListName(name)) {
        ShowMessageBox(kInvalidNameText, "Tavrick", MB_OK, MB_ICONWARNING);
        return NewAssignmentResult::InvalidName;
    }
    // The folder has to be there before either file can be written into it.
    MakeFolder(AssignFolderPath());
    MakeFileOnce(AssignFilePath(name, ".CSV"), ",,,\r\n");
    MakeFileOnce(AssignFilePath(name, ".DAT"), FormatC("Laps,0\nLength,%0.3f\n", defaultTrackLength));
    return NewAssignmentResult::Made;
}
