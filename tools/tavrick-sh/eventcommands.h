#pragma once

#include "upload/eventmanagement.h"
#include "upload/resultsconversion.h"
#include "tools/tavrick-sh/shell.h"

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

class CUploadServer;
class Session;

// The event management on the upload server and the conversion of results files into the
// results XML files of "UploadXML", in the shell: "event ..." over the upload session of the
// "ftp" commands, "convert-results" through the session's own results files. An upload runs
// on the event management's worker while the command waits, its count (and the box of an
// error) printed as it goes, in the order the worker told them.
class EventCommands : public CEventUploadListener
{
public:
    EventCommands(Shell &shell, CUploadServer &upload, Session &session);
    EventCommands(const EventCommands &) = delete;
    EventCommands &operator=(const EventCommands &) = delete;

    // From the upload worker: kept for the shell's thread.
    void OnUploadStarted(int count) override;
    void OnUploadProgress(std::uint32_t position) override {}
    void OnRaceUploaded(int done, int count, const RaceEntry *added) override;
    void OnUploadEnded(UploadOutcome outcome, int done, int count) override;

private:
    void Event(Shell &shell, const ShellArgs &args);
    void List();
    void New(const std::string &date, const std::string &name);
    void Delete(const std::string &word);
    void Races(const std::string &word);
    void Upload(const ShellArgs &args);
    void DeleteRaces(const ShellArgs &args);
    void Convert(Shell &shell, const ShellArgs &args);

    // Connects with the stored upload settings when there is no session yet.
    bool Connected();
    // The event on the server that the word names: its name, or its name as an output line
    // writes it (blanks as "_").
    std::optional<std::string> FindEvent(const std::string &word);
    void PrintQueued();

    CUploadServer &m_upload;
    const CRaceData &m_race;
    CResultsFileConversion m_conversion;
    // What the worker has to say, printed on the shell's thread in the order it came: its lines
    // and the boxes it posts.
    void Queue(std::function<void()> print);
    std::mutex m_pendingMutex;
    std::deque<std::function<void()>> m_pending;
    // Last, so that its worker has ended before what it reports to goes.
    CEventManagement m_events;
};
