#pragma once

#include <string>
#include <vector>

// Removes the temporary files of atomic writes that a crash left behind: in the data root, its
// folders of the system's own ("AutoSave", "Results", ...), beside the settings file, and in
// the folders the operator chose for the files the system writes (the web data, the exports);
// also those of the earlier form "<file>.XXXXXX" beside the files the system rewrites by itself
// ("recovery.csv", "CurSeqNum.DAT", the settings). Called at start, before anything is
// written. The count removed.
int RemoveLeftoverTemporaryFiles(const std::string &dataRoot, const std::string &settingsFile,
                                 const std::vector<std::string> &chosenFolders = {});
