#pragma once

#include <string>

// Files to be removed on a thread of their own, one for the whole process. Removing a file whose blocks are on the disk
// frees them, which on some file systems costs a millisecond or more a file; a writer that
// replaces many files (an export set) hands the old ones here rather than waiting for that.
// The process removes what is still queued before it ends; after a crash such a file stays
// under its temporary name, which the next start clears away.
void RemoveLater(std::string path);

// Until every file handed over so far is removed.
void WaitForLaterRemovals();

// While one is held, the removals wait: a file's blocks freed while another file is written
// slow that writing by more than the removal costs (a save's old results file removed while its
// copy for the upload is written).
class LaterRemovalsHold
{
public:
    LaterRemovalsHold();
    ~LaterRemovalsHold();
    LaterRemovalsHold(const LaterRemovalsHold &) = delete;
    LaterRemovalsHold &operator=(const LaterRemovalsHold &) = delete;
};
