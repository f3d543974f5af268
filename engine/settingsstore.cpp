/*
 * Holds the program's settings in memory as a flat list of records and writes them to one file as
 * a whole. The free accessors take g_accessorMutex, select a key with OpenKey and then query or
 * set a value in the installed store. A writer saves at once unless a SettingsWriteBatch is alive;
 * a reader that stores a missing default only marks the store as changed, and a later save or the
 * destructor puts it in the file. Load fills the list and has a damaged file copied aside before
 * Save may replace it.
 */
#include "engine/settingsstore.h"

#include "engine/settingsfileformat.h"
#include "platform/cformat.h"
#include "platform/filelock.h"
#include "platform/fileerrors.h"
#include "platform/files.h"
#include "platform/messagebox.h"
#include "platform/process.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <utility>
#include <unistd.h>

namespace {

std::atomic<CSettingsStore *> g_store{nullptr};
// The accessors select a key and then act on it; this keeps two threads from interleaving.
std::recursive_mutex g_accessorMutex;
// Process-wide, as the store is: the write batches alive on any thread (under
// g_accessorMutex); while there is one, writers save nothing.
int g_writeBatches = 0;

// A write saves the file at once, unless a batch saves it at its end.
int SaveWritten(CSettingsStore &store)
{
    // The caller must hold g_accessorMutex, which guards the count. Within a batch 0 means only
    // that the value is in memory.
    return g_writeBatches > 0 ? 0 : store.Save();
}

// The first name beside the file that no earlier copy has taken.
int WriteDamagedCopy(const std::string &fileName, const std::string &contents, std::string &copy)
{
    constexpr int kMostCopies = 1000;
    // Starts as "name taken" so that the loop runs. The names tried are "x.bad", "x.2.bad",
    // "x.3.bad" and so on; any other error ends the search, and EEXIST comes back when all 1000
    // are taken.
    int error = EEXIST;
    for (int n = 1; n <= kMostCopies && error == EEXIST; ++n) {
        copy = n == 1 ? fileName + ".bad" : FormatC("%s.%i.bad", fileName.c_str(), n);
        error = WriteNewFile(copy, contents, 0600);
    }
    if (error != 0)
        copy.clear();
    return error;
}

} // namespace

CSettingsStore::CSettingsStore() : CSettingsStore(DefaultFileName()) {}

CSettingsStore::CSettingsStore(std::string fileName) : m_fileName(std::move(fileName))
{
    // The result is dropped: a store whose file could not be read still exists, empty, and the
    // readers fill it with defaults.
    Load();
}

CSettingsStore::~CSettingsStore()
{
    // Saved before the hold is let go.
    if (g_store.load() == this)
        g_store.store(nullptr);
    // Saves what no writer has saved: defaults stored by the readers, direct calls of the setters,
    // and changes whose last save failed.
    if (m_dirty)
        Save();
}

std::string CSettingsStore::DefaultFileName()
{
    std::string path = ExecutablePath();
    // Only the program's own name loses its extension: a dot in a folder name must not cut
    // the path short.
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        path.erase(dot);
    return path + ".QSX";
}

// Only remembers the key for the calls that follow; it neither checks that the key exists nor adds
// anything. The key stays selected until the next call, so other threads must be kept out between
// this and the query or set.
int CSettingsStore::OpenKey(std::uint32_t root, const std::string &keyPath)
{
    m_root = root;
    m_keyPath = keyPath;
    return 0;
}

// Compares exactly, upper and lower case included, and returns the first match. ParseRecord
// appends without looking for duplicates, so of two equal names in a file the earlier one counts.
// The pointer holds only until a record is added, as the vector may then move.
const SettingsRecord *CSettingsStore::Find(const std::string &name) const
{
    for (const SettingsRecord &record : m_records) {
        if (record.root == m_root && record.keyPath == m_keyPath && record.name == name)
            return &record;
    }
    return nullptr;
}

SettingsRecord *CSettingsStore::Find(const std::string &name)
{
    // std::as_const picks the const overload; without it the function would call itself without
    // end.
    return const_cast<SettingsRecord *>(std::as_const(*this).Find(name));
}

SettingsRecord &CSettingsStore::FindOrAdd(const std::string &name)
{
    if (SettingsRecord *record = Find(name))
        return *record;
    // The half that is not set yet starts as 0 or empty, and the record counts as found for both
    // halves. After SetDword on a new name, QueryString therefore succeeds with an empty text and
    // a reader's default text is not used.
    m_records.push_back(SettingsRecord{m_root, m_keyPath, name, 0, {}});
    return m_records.back();
}

int CSettingsStore::QueryDword(std::uint32_t &number, const std::string &name) const
{
    const SettingsRecord *record = Find(name);
    if (!record)
        return -1;
    number = record->number;
    return 0;
}

int CSettingsStore::QueryString(char *buffer, const std::string &name, std::size_t &length) const
{
    const SettingsRecord *record = Find(name);
    if (!record)
        return -1;
    // The length comes in as the size of the buffer and goes out as the characters copied, without
    // the closing zero. A text of 10 characters in a buffer of 8 gives 7 and the zero. When the
    // name is missing, both buffer and length stay untouched.
    const std::size_t capacity = length;
    length = 0;
    if (capacity == 0 || !buffer)
        return 0;
    length = std::min(record->text.size(), capacity - 1);
    std::memcpy(buffer, record->text.data(), length);
    buffer[length] = '\0';
    return 0;
}

int CSettingsStore::QueryString(std::string &text, const std::string &name) const
{
    const SettingsRecord *record = Find(name);
    if (!record)
        return -1;
    text = record->text;
    return 0;
}

int CSettingsStore::SetDword(std::uint32_t number, const std::string &name)
{
    FindOrAdd(name).number = number;
    m_dirty = true;
    return 0;
}

int CSettingsStore::SetString(const std::string &text, const std::string &name)
{
    FindOrAdd(name).text = text;
    m_dirty = true;
    return 0;
}

// Leaves the given key selected for later calls and, like the other setters, changes memory only.
int CSettingsStore::SetStringAt(std::uint32_t root, const std::string &keyPath,
                                const std::string &text, const std::string &name)
{
    OpenKey(root, keyPath);
    return SetString(text, name);
}

bool CSettingsStore::KeepDamagedFile(const std::string &contents, bool isStore)
{
    const int error = WriteDamagedCopy(m_fileName, contents, m_damagedCopy);
    // From here Save refuses to write until a later Load clears the flag.
    m_mustNotOverwrite = error != 0;
    std::string text;
    if (!isStore)
        text = "The settings file \"" + m_fileName +
               "\" is not a settings file of this program.\nThe program starts with its default "
               "settings.";
    else
        text = FormatC("The settings file \"%s\" is damaged.\n%i settings could be read and are "
                       "kept; the rest of the file could not be read.",
                       m_fileName.c_str(), static_cast<int>(m_records.size()));
    if (error == 0)
        text += "\nThe file as it was is kept as \"" + m_damagedCopy + "\".";
    else
        text += "\nThe file could not be copied aside (" + FileErrorText(error) +
                "), so settings changed now are not saved and the file stays as it is.";
    ShowMessageBox(text, "Tavrick", MB_OK, MB_ICONWARNING);
    return error == 0;
}

bool CSettingsStore::HoldAgainstOtherWriters()
{
    // Taken once and kept as long as the store lives; a further call returns true without asking
    // again, while a refused one may be repeated.
    if (!m_hold)
        m_hold = FileLock::TryHold(FollowLinks(m_fileName));
    return m_hold != nullptr;
}

// A store reached through a symbolic link is the file the link names: two copies, one started
// on the link and one on the file, hold the same lock.
int CSettingsStore::HeldBy(const std::string &fileName)
{
    return FileLock::Holder(FollowLinks(fileName));
}

int CSettingsStore::Load()
{
    m_records.clear();
    m_damagedCopy.clear();
    m_mustNotOverwrite = false;
    m_dirty = false;

    // Read-only: a store on a disk that cannot be written is still the store whose values the
    // program must run on.
    // A missing file is a new store, written by its first save: a copy that is refused (another
    // holds its data folder) or writes nothing leaves no empty file behind.
    int fd = open(m_fileName.c_str(), O_RDONLY | O_CLOEXEC);
    // Kept at once, since the calls below may change errno.
    const int openError = fd < 0 ? errno : 0;
    const std::string folder = PathFolder(FollowLinks(m_fileName));
    // The folder is tested, not the file, because replacing a file changes entries in its folder,
    // which needs the right to write and to search there. A name without a folder part means the
    // current one.
    const int folderError =
        access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
    m_writeError = folderError;
    m_changesKept = folderError == 0;
    if (fd < 0) {
        if (openError != ENOENT && openError != EROFS && openError != EACCES) {
            ShowMessageBox(FileErrorText(openError));
            return -1;
        }
        return 0;
    }
    std::string contents;
    char chunk[8192];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // Taken before close, which may set errno itself.
            const int error = errno;
            close(fd);
            ShowMessageBox(FileErrorText(error));
            return -1;
        }
        if (got == 0)
            break;
        contents.append(chunk, static_cast<std::size_t>(got));
    }
    close(fd);

    if (!IsSettingsFile(contents)) {
        // An empty file holds nothing to keep, so it is neither copied nor reported.
        if (!contents.empty())
            KeepDamagedFile(contents, false);
        return -1;
    }
    // The copy comes after the frames are read, so that the message can give the number of records
    // kept. The result is still 0, because the store is usable.
    if (!ReadSettingsFrames(contents, *this))
        KeepDamagedFile(contents, true);
    return 0;
}

int CSettingsStore::Save()
{
    const std::string file = EncodeSettingsFile(m_records);

    // Told already that nothing is saved.
    if (m_mustNotOverwrite)
        return EROFS;
    // Through a symbolic link the file it names is replaced, and the link stays.
    const int error = WriteFileAtomically(FollowLinks(m_fileName), file, 0600);
    // Set by every attempt, so one good save after a failure makes changes count as kept again.
    m_changesKept = error == 0;
    if (error == 0) {
        // Cleared only on success; after a failure the next batch end or the destructor tries
        // again.
        m_dirty = false;
        m_notKeptNotice.Succeeded();
        return 0;
    }
    // Must be set before the notice, which takes its reason from here.
    m_writeError = error;
    TellIfChangesAreNotKept();
    return error;
}

void CSettingsStore::TellIfChangesAreNotKept()
{
    if (m_changesKept.load())
        return;
    m_notKeptNotice.Failed(FormatC("The settings file \"%s\" cannot be written: %s\nThe program "
                                   "runs on the settings it holds; changes made now are not kept "
                                   "when it ends.",
                                   m_fileName.c_str(), FileErrorText(m_writeError.load()).c_str()));
}

SettingsWriteBatch::SettingsWriteBatch()
{
    std::lock_guard lock(g_accessorMutex);
    ++g_writeBatches;
}

SettingsWriteBatch::~SettingsWriteBatch()
{
    std::lock_guard lock(g_accessorMutex);
    // Only the last batch on any thread writes, and only when something changed. A failure here
    // reaches the operator through the notice, as the writers have already returned 0.
    if (--g_writeBatches == 0)
        if (CSettingsStore *store = SettingsStore(); store && store->HasUnsavedChanges())
            store->Save();
}

CSettingsStore *SettingsStore()
{
    return g_store.load();
}

// Takes no ownership: the caller keeps the store alive while it is installed. The destructor
// withdraws the pointer only if it still names that store.
void SetSettingsStore(CSettingsStore *store)
{
    g_store.store(store);
}

int ReadSettingString(std::uint32_t root, const std::string &keyPath, const std::string &name,
                      char *buffer, std::size_t capacity, const std::string &defaultText,
                      std::size_t *length)
{
    std::lock_guard lock(g_accessorMutex);
    CSettingsStore *store = SettingsStore();
    // Carries the capacity into QueryString and the copied length out of it.
    std::size_t copied = capacity;
    if (!store) {
        copied = 0;
        if (buffer && capacity > 0) {
            copied = std::min(defaultText.size(), capacity - 1);
            std::memcpy(buffer, defaultText.data(), copied);
            buffer[copied] = '\0';
        }
        if (length)
            *length = copied;
        return -1;
    }
    store->OpenKey(root, keyPath);
    int result = store->QueryString(buffer, name, copied);
    if (result != 0) {
        // From here a missing value looks like a found one: the result becomes 0, and the default
        // is read back so that it is cut to the buffer in the same way.
        result = store->SetString(defaultText, name);
        copied = capacity;
        store->QueryString(buffer, name, copied);
    }
    if (length)
        *length = copied;
    return result;
}

int ReadSettingDword(std::uint32_t root, const std::string &keyPath, const std::string &name,
                     std::uint32_t *number, std::uint32_t defaultNumber)
{
    std::lock_guard lock(g_accessorMutex);
    CSettingsStore *store = SettingsStore();
    std::uint32_t value = defaultNumber;
    int result = -1;
    if (store) {
        store->OpenKey(root, keyPath);
        result = store->QueryDword(value, name);
        if (result != 0) {
            value = defaultNumber;
            result = store->SetDword(defaultNumber, name);
        }
    }
    // Without a store the caller still gets the default, together with -1.
    if (number)
        *number = value;
    return result;
}

int WriteSettingDword(std::uint32_t root, const std::string &keyPath, const std::string &name,
                      std::uint32_t number)
{
    std::lock_guard lock(g_accessorMutex);
    CSettingsStore *store = SettingsStore();
    if (!store)
        return -1;
    store->OpenKey(root, keyPath);
    const int result = store->SetDword(number, name);
    return result == 0 ? SaveWritten(*store) : result;
}

int WriteSettingString(std::uint32_t root, const std::string &keyPath, const std::string &name,
                       const std::string &text)
{
    std::lock_guard lock(g_accessorMutex);
    CSettingsStore *store = SettingsStore();
    if (!store)
        return -1;
    store->OpenKey(root, keyPath);
    const int result = store->SetString(text, name);
    return result == 0 ? SaveWritten(*store) : result;
}

std::string ReadSettingString(std::uint32_t root, const std::string &keyPath,
                              const std::string &name, const std::string &defaultText)
{
    std::lock_guard lock(g_accessorMutex);
    CSettingsStore *store = SettingsStore();
    if (!store)
        return defaultText;
    store->OpenKey(root, keyPath);
    std::string text;
    if (store->QueryString(text, name) != 0) {
        store->SetString(defaultText, name);
        text = defaultText;
    }
    return text;
}

std::uint32_t ReadSettingDword(std::uint32_t root, const std::string &keyPath,
                               const std::string &name, std::uint32_t defaultNumber)
{
    std::uint32_t value = defaultNumber;
    // Takes no lock itself, as the called form does. The result can be dropped because value holds
    // the default in every case where nothing was found.
    ReadSettingDword(root, keyPath, name, &value, defaultNumber);
    return value;
}

int QuerySettingString(std::uint32_t root, const std::string &keyPath, const std::string &name,
                       std::string &text)
{
    std::lock_guard lock(g_accessorMutex);
    // Emptied first, so a missing value or a missing store never leaves the caller's old text
    // standing.
    text.clear();
    CSettingsStore *store = SettingsStore();
    if (!store)
        return -1;
    store->OpenKey(root, keyPath);
    return store->QueryString(text, name) == 0 ? 0 : -1;
}
