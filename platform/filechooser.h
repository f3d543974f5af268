#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// File and folder choosers go through one hook, like the message boxes: the user interface
// installs one that shows a real chooser, tests install one that records the request and
// answers from a script, and without either every chooser is cancelled.
//
// Paths are the file system's own bytes, ready to open; captions, prompts, extensions and
// filters are the system's Latin-1 texts.

enum class ChooserKind { OpenFile, SaveFile, Folder };

// File chooser flags, with the numbers the system stores and passes around.
enum FileChooserFlag : std::uint32_t {
    FC_READONLY = 0x1,          // the read-only box is ticked
    FC_OVERWRITEPROMPT = 0x2,   // saving over a file asks first
    FC_HIDEREADONLY = 0x4,      // no read-only box
    FC_ALLOWMULTISELECT = 0x200,
    FC_PATHMUSTEXIST = 0x800,
    FC_FILEMUSTEXIST = 0x1000,
    FC_CREATEPROMPT = 0x2000,
    FC_EXPLORER = 0x80000,
    FC_ENABLESIZING = 0x800000,
};

// Folder chooser flag: only folders of the file system can be chosen.
inline constexpr std::uint32_t FOLDER_FSDIRS_ONLY = 0x1;

struct FileChooserRequest
{
    ChooserKind kind = ChooserKind::OpenFile;
    std::string title;       // empty: the chooser's own caption
    std::string prompt;      // folder chooser: the text shown inside it
    std::string initialPath; // the file or folder the chooser starts at
    std::string defaultExt;  // added to a name typed without one
    std::string filter;      // "Description|pattern|" pairs, patterns separated by ';'
    std::uint32_t flags = 0; // FileChooserFlag bits, or the folder chooser flags
    const void *owner = nullptr;
};

struct FileChooserAnswer
{
    bool chosen = false;            // false: cancelled
    std::vector<std::string> paths; // full paths, in the order chosen
    bool readOnly = false;          // the read-only box at the end
};

using FileChooserHook = std::function<FileChooserAnswer(const FileChooserRequest &)>;

// Returns the previous hook so that a test can put it back.
FileChooserHook SetFileChooserHook(FileChooserHook hook);

FileChooserAnswer ShowFileChooser(const FileChooserRequest &request);
