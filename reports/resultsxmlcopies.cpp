/*
 * Queues copies of the official results and writes them one after another in the background.
 * Prepare settles the path and returns a function that snapshots the race, queues it and wakes the
 * task; WriteWaiting then empties the queue and fulfils each copy's future. The queue has its own
 * mutex, so writing a file holds up neither the race nor a save adding another copy.
 */
#include "reports/resultsxmlcopies.h"

#include "engine/options.h"
#include "platform/files.h"
#include "reports/resultsxml.h"
#include "reports/resultsxmlsource.h"

#include <cerrno>
#include <new>

namespace {

// How long the end of a session waits for the copies still to be written.
constexpr std::chrono::minutes kLastCopiesWait{1};

} // namespace

ResultsXmlCopies::ResultsXmlCopies() : m_writes([this] { WriteWaiting(); }) {}

ResultsXmlCopies::~ResultsXmlCopies()
{
    // The wait is bounded, so a stuck disk cannot hold up the end for longer than this.
    m_writes.WaitUntilDone(kLastCopiesWait);
}

std::shared_future<int> ResultsXmlCopies::Write(const std::string &path, bool qualify, CRaceData &race)
{
    const TakeCopy take = Prepare(path, qualify, race);
    // The function called below locks this mutex again on the same thread, so it has to be a
    // recursive one.
    std::lock_guard lock(race.Mutex());
    return take(SavedCrossings::Of(race.m_crossings));
}

ResultsXmlCopies::TakeCopy ResultsXmlCopies::Prepare(const std::string &path, bool qualify, CRaceData &race)
{
    MakeFolder(FindFileNoCase(g_WorkingDir, "UploadXML"));
    // The function keeps this object and the race by reference; both must outlive it.
    return [this, path = ResolvePathNoCase(path), qualify, &race](const std::shared_ptr<const SavedCrossings> &log) {
        Copy copy{path, nullptr, {}};
        {
            std::lock_guard lock(race.Mutex());
            copy.source = std::make_shared<ResultsXmlSource>(race, true, qualify, log);
        }
        // Taken before the copy moves into the queue, where the writing thread may finish it at
        // once.
        std::shared_future<int> outcome = copy.outcome.get_future().share();
        {
            std::lock_guard lock(m_mutex);
            m_waiting.push_back(std::move(copy));
        }
        m_writes.Request();
        return outcome;
    };
}

bool ResultsXmlCopies::WaitUntilWritten(std::chrono::milliseconds timeout)
{
    return m_writes.WaitUntilDone(timeout);
}

void ResultsXmlCopies::WriteWaiting()
{
    for (;;) {
        Copy copy;
        {
            // Held only to take one copy out, never during the write.
            std::lock_guard lock(m_mutex);
            if (m_waiting.empty())
                return;
            copy = std::move(m_waiting.front());
            m_waiting.pop_front();
        }
        int error = 0;
        try {
            error = WriteResultsXmlFile(copy.path, *copy.source);
        } catch (const std::bad_alloc &) {
            // Turned into an error value so that the future is still fulfilled and the remaining
            // copies get their turn.
            error = ENOMEM;
        }
        // The copy of the log goes first: the next save finds the room it lies in free again.
        copy.source.reset();
        copy.outcome.set_value(error);
    }
}
