/*
 * Claims the data root and the settings store for one process through file locks. Hold tries the
 * data root first, then the store, and a refusal at either step leaves a text for Refusal(). Only
 * a lock with a known holder refuses; one that merely fails lets the start go on.
 */
#include "engine/runningcopy.h"

#include "engine/settingsstore.h"
#include "platform/cformat.h"
#include "platform/filelock.h"
#include "platform/files.h"

namespace {

// The lock of the data root is the recovery file's: the file that a second copy would replace
// every second.
std::string SessionFilesOf(const std::string &dataRoot)
{
    return FindFileNoCase(dataRoot, "recovery.csv");
}

std::string RefusalText(const std::string &where, int holder, const char *whatTwoCopiesBreak)
{
    // A holder of zero or less prints no number; 412 gives " (process 412)".
    const std::string process = holder > 0 ? FormatC(" (process %d)", holder) : std::string();
    return FormatC("Tavrick is already running %s%s.  Two copies would write over each other's "
                   "%s, so this copy does not start and times nothing.\n\nUse the copy that is "
                   "running, or close it first.",
                   where.c_str(), process.c_str(), whatTwoCopiesBreak);
}

} // namespace

RunningCopy::RunningCopy() = default;
RunningCopy::~RunningCopy() = default;

bool RunningCopy::Hold(CSettingsStore &settings, const std::string &dataRoot)
{
    m_refusal.clear();
    if (!dataRoot.empty() && !m_dataRoot) {
        const std::string files = SessionFilesOf(dataRoot);
        m_dataRoot = FileLock::TryHold(files);
        if (const int holder = m_dataRoot ? 0 : FileLock::Holder(files)) {
            m_refusal = RefusalText("in the data folder \"" + dataRoot + "\"", holder,
                                    "recovery file and sessions");
            return false;
        }
    }
    if (!settings.HoldAgainstOtherWriters()) {
        if (const int holder = CSettingsStore::HeldBy(settings.FileName())) {
            // The data root may be locked by now and must be let go, or this refused copy would
            // keep others out of it.
            m_dataRoot.reset();
            m_refusal = RefusalText("with the settings file \"" + settings.FileName() + "\"", holder,
                                    "settings");
            return false;
        }
    }
    return true;
}
