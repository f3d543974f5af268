#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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
    int CreateKey(std::uint32_t root, const std::string &keyPath);
    int CloseKey();

    // 0 found, -1 missing.
    int QueryDword(std::uint32_t &number, const std::string &name) const;
    int QueryString(char *buffer, const std::string &name, std::size_t &length) const;
    int QueryString(std::string &text, const std::string &name) const;

    // Set one half of a value, adding a record at the end when the value is new. 0.
    int SetDword(std::uint32_t number, const std::string &name);
    int SetString(const std::string &text, const std::string &name);
    int SetStringAt(std::uint32_t root, const std::string &keyPath, const std::string &text,
                    const std::string &name);

    // 0 on success, -1 with the store left empty.
    int Load();
    // 0 when the whole file was written, else the errno of the failure (the values stay in
    // memory).
    int Save();

    static void ScrambleOut(std::string &bytes);
    static void ScrambleIn(std::string &bytes);
    void ParseRecord(const std::string &body);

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
    // Set when the file on disk was not a store: the first save keeps it aside as ".bad".
    bool m_keepAsideBeforeSave = false;
    // Set by every change; the destructor saves once more only when something is unsaved.
    bool m_dirty = false;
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
int WriteSettingDword(std::uint32_t root, const std::string &keyPath, const std::string &name,
                      std::uint32_t number);
int WriteSettingString(std::uint32_t root, const std::string &keyPath, const std::string &name,
                       const std::string &text);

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
