#pragma once

#include "engine/backgroundtask.h"

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

class CRaceData;
class ResultsXmlSource;

// The XML copies of the results that the saves of a session make for the upload, written on a
// thread of their own in the order they were asked for: a save waits only while what the
// document needs is copied from the race data, never while the document of a long race is made
// or written. A copy that cannot be written is told in a box posted from that thread,
// "ExportXML - " and the cause, as the export shows it.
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
    // case is the one replaced. Takes the race-data mutex.
    void Write(const std::string &path, bool qualify, CRaceData &race);
    // Until the copies asked for so far are written, at most the time given; true when they are.
    bool WaitUntilWritten(std::chrono::milliseconds timeout);

private:
    void WriteWaiting();

    std::mutex m_mutex;
    std::deque<std::pair<std::string, std::shared_ptr<const ResultsXmlSource>>> m_waiting;
    // Last, so that its thread has stopped before the copies waiting go.
    BackgroundTask m_writes;
};
