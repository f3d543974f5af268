#pragma once

#include "platform/messagebox.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class FileLock;

// The settings of the whole program, in one file of its own next to the executable, read whole
// at start and rewritten whole after every change. A value is addressed like a registry value:
// root tag, key path ("Miscl", "Network", "RMonitor", ...) and value name, and holds both a
// 32-bit number and a text.

constexpr std::uint32_t kSettingsRoot = 0x80000003;

struct SettingsRecord
{
    std::uint32_t root = 0;
    std::string keyPath;
    std::string name;
    std::uint32_t number = 0;
    std::string text;
};

class CSettingsStore
{
public:
    // The store of the executable's own file ("<program>.QSX").
    CSettingsStore();
    // A store on a file of the caller's choice (the tools and the tests).
    explicit CSettingsStore(std::string fileName);
    virtual ~CSettingsStore();

    CSettingsStore(const CSettingsStore &) = delete;
    CSettingsStore &operator=(const CSettingsStore &) = delete;

    int OpenKey(std::uint32_t root, const std::string &keyPath);

    // 0 found, -1 missing.
    int QueryDword(std::uint32_t &number, const std::string &name) const;
    int QueryString(char *buffer, const std::string &name, std::size_t &length) const;
    int QueryString(std::string &text, const std::string &name) const;

    // Set one half of a value, adding a record at the end when the value is new. 0.
    int SetDword(std::uint32_t number, const std::string &name);
    int SetString(const std::string &text, const std::string &name);
    int SetStringAt(std::uint32_t root, const std::string &keyPath, const std::string &text,
                    const std::string &name);

    // 0 on success, -1 with the store left empty. The file is read whenever it can be read,
    // also on a disk or in a folder that cannot be written (a missing file is a new, empty
    // store). A file that is not a store, or whose body does not read whole (bytes lost or
    // changed, a cut copy, junk), is first copied to a ".bad" file of its own, never over an
    // earlier one, and the operator is told once what was kept; the records that could be read
    // are kept and saved with the next write.
    int Load();
    // 0 when the whole file was written, else the errno of the failure (the values stay in
    // memory, and the program goes on with them). A damaged file that could not be copied
    // aside is never written over. A failure is told as TellIfChangesAreNotKept tells it.
    int Save();

    // Something was set since the file was last written.
    bool HasUnsavedChanges() const { return m_dirty; }
    // Whether changes reach the file: its folder takes the rewrite. Looked at when the file is
    // loaded, and again by every save.
    bool ChangesAreKept() const { return m_changesKept.load(); }
    // Tells the operator, once in a box, that changes are not kept when the file cannot be
    // written (a write-protected stick, a disk gone read-only, a folder that is gone); a save
    // that fails tells it the same way, again only after a save has succeeded meanwhile. The
    // program and the shell call it once they can show a box.
    void TellIfChangesAreNotKept();

    static void ScrambleOut(std::string &bytes);
    static void ScrambleIn(std::string &bytes);
    // Appends the record of a decoded body; false when the body is not one.
    bool ParseRecord(const std::string &body);

    // The running program holds its store, so that tavrick-settings does not write a value
    // that the program's next save would undo. False when another process holds it.
    bool HoldAgainstOtherWriters();
    // The process that holds the store file, or 0 (FileLock::Holder).
    static int HeldBy(const std::string &fileName);

    const std::string &FileName() const { return m_fileName; }
    const std::vector<SettingsRecord> &Records() const { return m_records; }

    // The file name of the program's own store: the executable path with its extension
    // replaced by ".QSX".
    static std::string DefaultFileName();

private:
    SettingsRecord *Find(const std::string &name);
    const SettingsRecord *Find(const std::string &name) const;
    SettingsRecord &FindOrAdd(const std::string &name);

    std::uint32_t m_root = 0;
    std::string m_keyPath;
    std::string m_valueName;
    std::string m_fileName;
    std::vector<SettingsRecord> m_records;
    // Keeps a damaged file aside and tells the operator; false when it could not be copied.
    bool KeepDamagedFile(const std::string &contents, bool isStore);

    std::string m_damagedCopy;
    // A damaged file that could not be copied aside: saving would lose it.
    bool m_mustNotOverwrite = false;
    std::unique_ptr<FileLock> m_hold;
    // Set by every change; the destructor saves once more only when something is unsaved.
    bool m_dirty = false;
    std::atomic<bool> m_changesKept{true};
    // Why the file cannot be written, an errno value.
    std::atomic<int> m_writeError{0};
    FailureNotice m_notKeptNotice;
};

// The store the four accessors work on. The program installs its one store at start; the
// tools and tests install theirs.
CSettingsStore *SettingsStore();
void SetSettingsStore(CSettingsStore *store);

int ReadSettingString(std::uint32_t root, const std::string &keyPath, const std::string &name,
                      char *buffer, std::size_t capacity, const std::string &defaultText,
                      std::size_t *length);
int ReadSettingDword(std::uint32_t root, const std::string &keyPath, const std::string &name,
                     std::uint32_t *number, std::uint32_t defaultNumber);
// The writers: 0 when the value is in the store and its file (or, within a write batch, in the
// store with the file to follow); the errno of the failed save when the value is in the store
// but its file could not be written (the operator is told, see TellIfChangesAreNotKept); -1 when
// there is no store.
int WriteSettingDword(std::uint32_t root, const std::string &keyPath, const std::string &name,
                      std::uint32_t number);
int WriteSettingString(std::uint32_t root, const std::string &keyPath, const std::string &name,
                       const std::string &text);

// While a batch lives, the writers above keep their values in the store, and the file is
// written once, when the last batch goes: for writes that come together (the shutdown writes
// the window's place and the column widths of every grid, each of which would rewrite and flush
// the whole file, seconds on a slow disk). Batches nest; they span every thread.
class SettingsWriteBatch
{
public:
    SettingsWriteBatch();
    ~SettingsWriteBatch();
    SettingsWriteBatch(const SettingsWriteBatch &) = delete;
    SettingsWriteBatch &operator=(const SettingsWriteBatch &) = delete;
};

// Whole-text and number forms of the readers for callers that keep no buffer.
std::string ReadSettingString(std::uint32_t root, const std::string &keyPath,
                              const std::string &name, const std::string &defaultText);
std::uint32_t ReadSettingDword(std::uint32_t root, const std::string &keyPath,
                               const std::string &name, std::uint32_t defaultNumber);
// A text read without storing anything when it is missing (the readers above store their
// default): for lookups of optional values, such as the device of every COM number. 0 when
// found, -1 when missing.
int QuerySettingString(std::uint32_t root, const std::string &keyPath, const std::string &name,
                       std::string &text);
