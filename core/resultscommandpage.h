#pragma once

#include <functional>
#include <future>
#include <memory>
#include <string>

class CResultsFiles;
class SavedCrossings;
class SessionView;

// What the results file commands need of the session: its results files, its view (what they
// show goes there), its laps display and the XML copy of a save. The session implements it; the
// tests use a fake.
class CResultsCommandPage
{
public:
    // The styled labels that the commands set.
    static constexpr int kSessionNameLabel = 1203;
    static constexpr int kLapsLabel = 1027;
    static constexpr int kElapsedTotalLabel = 1025;
    static constexpr int kElapsedGreenLabel = 1202;
    static constexpr int kTimeRemainingLabel = 1208;
    // Tabs of the pane tab control.
    static constexpr int kAllCrossingsTab = 0;
    static constexpr int kResultsTab = 2;
    // What the view's Recovery dialog gives unless it ended with RECOVER, else its recover
    // flag (1 when the decoder's read-back was set up).
    static constexpr int kRecoveryCancelled = -1;

    virtual ~CResultsCommandPage() = default;

    // The reader and writer of the results file in hand and of the recovery file.
    virtual CResultsFiles &ResultsFiles() = 0;

    // The view the commands show on: the labels, the hidden "Title:" edit, the main window's
    // title, the pane tabs and the grids.
    virtual SessionView &View() = 0;
    // The laps display and the last-lap, two-to-go and automatic-finish handling.
    virtual void UpdateLapsToGo() = 0;
    // The XML copy of the results being saved, for the upload, in two steps: made ready now
    // (its folder), and taken of the race data by the function returned, which the save calls
    // under the hold it copies the results file's part under, with its copy of the log, so that
    // both are of one moment. It may be written on a thread of its own after the save returns:
    // what becomes of it, 0 once written, else the errno value of the failure (the save tells
    // it). An empty function makes no copy.
    using XmlCopyTaker = std::function<std::shared_future<int>(const std::shared_ptr<const SavedCrossings> &)>;
    virtual XmlCopyTaker PrepareXmlCopy(const std::string &path) = 0;
    // Called on any thread: the work runs on the session's own thread in its turn, unless the
    // session has gone by then (what follows a file written on a thread of its own). A page
    // without a thread of its own may drop it: the commands that wait for the file do the same.
    virtual void QueueOnSessionThread(std::function<void()> work) {}
};
