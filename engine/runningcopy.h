#pragma once

#include <memory>
#include <string>

class CSettingsStore;
class FileLock;

// What a running copy of the program holds as its own: its settings store, and in its data root
// the files of its session (the recovery file with its journal, "CurSeqNum.DAT"), which a second
// copy would write over, each one's rewrite of the recovery file replacing the other's. The copy
// that holds them keeps them for as long as this object lives; a second copy started in the
// same data folder, or on the same settings, holds nothing, is told why, and times nothing.
//
// A folder or a store that cannot take a lock (a read-only disk) is held by nobody: the copy
// runs, and hears of the read-only files where they are written.
class RunningCopy
{
public:
    RunningCopy();
    ~RunningCopy();
    RunningCopy(const RunningCopy &) = delete;
    RunningCopy &operator=(const RunningCopy &) = delete;

    // Holds the data root's session files and the store's file. False when another process
    // holds either: nothing is held then, and Refusal() says which and by whom.
    bool Hold(CSettingsStore &settings, const std::string &dataRoot);
    // The text of the box that tells a copy that holds nothing why it does not start.
    const std::string &Refusal() const { return m_refusal; }

    // The exit status of a copy that does not start.
    static constexpr int kRefusedStatus = 3;

private:
    std::unique_ptr<FileLock> m_dataRoot;
    std::string m_refusal;
};
