#include "reports/resultsxmlcopies.h"

#include "engine/options.h"
#include "platform/fileerrors.h"
#include "platform/files.h"
#include "platform/messagebox.h"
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
    m_writes.WaitUntilDone(kLastCopiesWait);
}

void ResultsXmlCopies::Write(const std::string &path, bool qualify, CRaceData &race)
{
    MakeFolder(FindFileNoCase(g_WorkingDir, "UploadXML"));
    std::shared_ptr<const ResultsXmlSource> source;
    {
        std::lock_guard lock(race.Mutex());
        source = std::make_shared<const ResultsXmlSource>(race, true, qualify);
    }
    {
        std::lock_guard lock(m_mutex);
        m_waiting.emplace_back(ResolvePathNoCase(path), std::move(source));
    }
    m_writes.Request();
}

bool ResultsXmlCopies::WaitUntilWritten(std::chrono::milliseconds timeout)
{
    return m_writes.WaitUntilDone(timeout);
}

void ResultsXmlCopies::WriteWaiting()
{
    for (;;) {
        std::pair<std::string, std::shared_ptr<const ResultsXmlSource>> copy;
        {
            std::lock_guard lock(m_mutex);
            if (m_waiting.empty())
                return;
            copy = std::move(m_waiting.front());
            m_waiting.pop_front();
        }
        int error = 0;
        try {
            error = WriteResultsXmlFile(copy.first, *copy.second);
        } catch (const std::bad_alloc &) {
            error = ENOMEM;
        }
        if (error != 0)
            PostMessageBox("ExportXML - " + FileErrorText(error));
    }
}
