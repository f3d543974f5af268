#pragma once

#include "engine/backgroundtask.h"

#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>

class CRaceData;
class ResultsXmlSource;
class SavedCrossings;

// The XML copies of the results that the saves of a session make for the upload, written on a
// thread of their own in the order they were asked for: a save waits only while what the
// document needs is copied from the race data, never while the document of a long race is made
// or written. The save that asked for a copy tells what became of it, with what became of its
// results file.
class ResultsXmlCopies
{
public:
    ResultsXmlCopies();
    // Lets every copy asked for be written first.
    ~ResultsXmlCopies();
    ResultsXmlCopies(const ResultsXmlCopies &) = delete;
    ResultsXmlCopies &operator=(const ResultsXmlCopies &) = delete;

    // The copy of the official results at the path, in the mode given: the "UploadXML" folder
    // of the data root is made first when missing, and a file of that name in another letter
    // case is the one replaced. Takes the race-data mutex. What becomes of it: 0 once it is
    // written, else the errno value of the failure.
    std::shared_future<int> Write(const std::string &path, bool qualify, CRaceData &race);
    // The same in two steps: the folder made and the file found now, without the race data,
    // and the copy taken of the race data by the function returned, which takes the race-data
    // mutex (and may be called while it is held, with more taken under the same hold); its laps
    // come from the copy of the log given, of the same moment.
    using TakeCopy = std::function<std::shared_future<int>(const std::shared_ptr<const SavedCrossings> &)>;
    TakeCopy Prepare(const std::string &path, bool qualify, CRaceData &race);
    // Until the copies asked for so far are written, at most the time given; true when they are.
    bool WaitUntilWritten(std::chrono::milliseconds timeout);

private:
    void WriteWaiting();

    std::mutex m_mutex;
    struct Copy
    {
        std::string path;
        std::shared_ptr<ResultsXmlSource> source;
        std::promise<int> outcome;
    };
    std::deque<Copy> m_waiting;
    // Last, so that its thread has stopped before the copies waiting go.
    BackgroundTask m_writes;
};
