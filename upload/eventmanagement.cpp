/*
 * Lists, creates and deletes event folders and race files on an FTP server, and uploads files on
 * one worker thread. The listing, creating and deleting methods turn back while an upload runs,
 * and otherwise use the connection under m_connectionMutex. StartUploadThread fills the shared
 * fields before the worker starts; UploadRaces then sends file by file, reports to the listener
 * and adds each new race to the cached list that ListRaces filled. m_racesMutex guards that list
 * and m_errorMutex the error text. CancelUpload and WaitForUpload both end by joining the worker.
 */
#include "upload/eventmanagement.h"

#include "platform/cformat.h"
#include "platform/fileerrors.h"
#include "platform/files.h"
#include "platform/ftplisting.h"
#include "platform/messagebox.h"
#include "platform/namedsync.h"
#include "reports/ftp/uploadserver.h"
#include "upload/uploadfolder.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace {

// The pause after each file, as the operator's count shows it.
constexpr std::chrono::milliseconds kPauseAfterFile{20};
// How often a waiting window's events are served.
constexpr std::chrono::milliseconds kServeInterval{20};
// What the server answered to the last request, or why nothing was asked of it.
std::string Details(const FtpClient &connection)
{
    const std::string &reply = connection.LastResponse();
    return WithoutLineBreaks(reply.empty() ? connection.ErrorText() : reply);
}

// A request that failed without a refusal (a time-out, a lost connection): the server's last
// reply, which was a good one, and the error, as the connect shows them.
std::string FailureDetails(const FtpClient &connection)
{
    // A reply code of 400 or more is itself the refusal, so it is shown alone. Otherwise a good
    // reply such as a 226 would hide the real cause, and the error text is put on the line below
    // it.
    if (connection.LastResponseCode() >= 400 || connection.ErrorText().empty())
        return Details(connection);
    const std::string reply = WithoutLineBreaks(connection.LastResponse());
    return reply + (reply.empty() ? "" : "\r\n") + WithoutLineBreaks(connection.ErrorText());
}

std::string Joined(const std::vector<std::string> &names)
{
    std::string text;
    for (const std::string &name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

// A name that could not be sent is refused before anything is sent, with why.
bool Refused(const std::string &problem, const char *what, const char *caption)
{
    // An empty problem means the name is acceptable; true tells the caller to stop.
    if (problem.empty())
        return false;
    ShowMessageBox(std::string(what) + problem, caption, MB_OK, MB_ICONWARNING);
    return true;
}

void ShowErrorBox(const std::string &caption, const std::string &text, const std::string &details)
{
    ShowMessageBox(text + "\r\n\r\nDetails:\r\n" + details, caption, MB_OK, MB_ICONERROR);
}

bool SortedRaceBefore(const RaceEntry &a, const RaceEntry &b)
{
    // The remote name settles equal rows, so that sorting the whole list and inserting a single
    // race give the same order.
    return a.row != b.row ? a.row < b.row : a.remoteName < b.remoteName;
}

} // namespace

CEventManagement::CEventManagement(CUploadServer &server, CEventUploadListener *listener)
    : m_server(server),
      m_listener(listener),
      m_hCancelEvent(GetNamedEvent("VKTExitUploadThread0")),
      m_hDoneEvent(GetNamedEvent("Poop0"))
{
}

CEventManagement::~CEventManagement()
{
    // The cancel only keeps further files from starting, so the join may last as long as the file
    // being sent. It cannot be left out: destroying a std::thread that is still joinable ends the
    // program.
    if (IsUploading())
        m_hCancelEvent.Set();
    JoinWorker();
}

FtpClient *CEventManagement::Connection()
{
    // The server is asked to reconnect only when the check of the present connection fails.
    // Callers hold m_connectionMutex and keep it while they use the pointer, since a later call
    // may replace the connection.
    if (m_server.CheckUploadConnection() || m_server.ReconnectUploadServer())
        return m_server.UploadConnection();
    return nullptr;
}

bool CEventManagement::ListFolder(FtpClient &connection, const std::string &folder,
                                  std::vector<FtpEntry> &entries)
{
    const bool listed = connection.List(entries, folder);
    // The names are gathered even when the listing failed, and add up over several listings, so
    // that deleting a whole tree leads to one message instead of one for each folder.
    for (const std::string &name : connection.LeftOut())
        m_leftOut.push_back(name);
    return listed;
}

void CEventManagement::ShowListError(const char *caption, const char *text,
                                     const FtpClient *connection)
{
    // With a connection the cause is in its last reply or error; without one it is the reason the
    // reconnect gave, if it gave any.
    const std::string &reconnect = m_server.ReconnectFailure();
    ShowErrorBox(caption, text,
                 connection         ? FailureDetails(*connection)
                 : reconnect.empty() ? std::string("There is no connection to the server.")
                                     : reconnect);
}

void CEventManagement::TellLeftOut()
{
    std::vector<std::string> names;
    // The insertion succeeds only for a name not told before, so listing the same folder again
    // does not bring the same message back.
    for (const std::string &name : m_leftOut)
        if (m_toldLeftOut.insert(name).second)
            names.push_back(name);
    m_leftOut.clear();
    if (names.empty())
        return;
    ShowMessageBox("The server listed names that are not plain names of the folder listed. They "
                   "were left out, and nothing was done with them:\r\n" +
                       LeftOutNamesText(names),
                   "Names Left Out", MB_OK, MB_ICONWARNING);
}

// No value means that the listing failed and the operator has been told; an empty list means there
// are no events or an upload is running.
std::optional<std::vector<std::string>> CEventManagement::ListEvents()
{
    std::vector<std::string> events;
    if (IsUploading())
        return events;
    std::lock_guard lock(m_connectionMutex);
    // The FTP library drops its connection after a refused request (a race that was not
    // there): the listing after it makes the connection again.
    FtpClient *connection = Connection();
    std::vector<FtpEntry> entries;
    if (!connection || !ListFolder(*connection, m_strRoot, entries)) {
        ShowListError("Event List Error", "An Error Occurred Listing the Events", connection);
        return std::nullopt;
    }
    TellLeftOut();
    for (const FtpEntry &entry : entries)
        if (entry.type == FtpEntryType::Folder)
            events.push_back(entry.name);
    std::sort(events.begin(), events.end());
    return events;
}

std::optional<std::vector<RaceEntry>> CEventManagement::ListRaces(const std::string &event)
{
    // During an upload the server is not asked: the cached list, which the worker is extending, is
    // returned as it stands.
    if (IsUploading())
        return Races();
    // The cache is emptied first, so that a bad name or a failed listing does not leave another
    // event's races in it.
    ClearRaces();
    if (!RemoteNameProblem(event).empty())
        return std::vector<RaceEntry>{};
    std::vector<RaceEntry> races;
    {
        // This block ends the hold on the connection before m_racesMutex is taken below.
        std::lock_guard lock(m_connectionMutex);
        FtpClient *connection = Connection();
        std::vector<FtpEntry> entries;
        const std::string folder = JoinPath(m_strRoot, event);
        // The folder is entered as well: Delete Race(s) deletes in the folder last listed.
        if (!connection || !connection->SetCurrentDirectory(folder) ||
            !ListFolder(*connection, folder, entries)) {
            ShowListError("Race List Error", "An Error Occurred Listing the Races", connection);
            return std::nullopt;
        }
        TellLeftOut();
        for (const FtpEntry &entry : entries) {
            if (entry.type != FtpEntryType::File)
                continue;
            // An empty row marks a file that is not a race; it is not listed.
            const std::string row = RaceRowOfRemoteFile(entry.name);
            if (!row.empty())
                races.push_back({row, entry.name});
        }
    }
    std::sort(races.begin(), races.end(), SortedRaceBefore);
    std::lock_guard lock(m_racesMutex);
    // The event is stored with its races so that AddUploadedRace can tell whether an uploaded file
    // belongs to the list.
    m_racesEvent = event;
    m_races = races;
    return races;
}

std::vector<RaceEntry> CEventManagement::Races() const
{
    std::lock_guard lock(m_racesMutex);
    return m_races;
}

void CEventManagement::ClearRaces()
{
    std::lock_guard lock(m_racesMutex);
    m_racesEvent.clear();
    m_races.clear();
}

bool CEventManagement::NewEvent(const EventDate &date, const std::string &name)
{
    if (IsUploading())
        return false;
    if (Refused(EventNameProblem(name), "The event was not created: ", "Add Event Error"))
        return false;
    std::lock_guard lock(m_connectionMutex);
    FtpClient *connection = Connection();
    // Without a connection or the root folder, false is returned and no box is shown; only a
    // refused creation brings one.
    if (!connection || !connection->SetCurrentDirectory(m_strRoot))
        return false;
    if (connection->CreateDirectory(EventFolderName(date, name)))
        return true;
    ShowFtpError("Add Event Error", "An Error Occurred Adding a New Event");
    return false;
}

bool CEventManagement::DeleteEvent(const std::string &event)
{
    if (IsUploading())
        return false;
    if (Refused(RemoteNameProblem(event), "The event was not deleted: ", "Delete Event Error"))
        return false;
    std::lock_guard lock(m_connectionMutex);
    FtpClient *connection = Connection();
    if (!connection || !connection->SetCurrentDirectory(m_strRoot))
        return false;
    // DeleteTree writes m_treeError only when it stops at the depth limit. It is cleared so that
    // an earlier text is not shown for this failure; when it stays empty, the connection supplies
    // the details.
    m_treeError.clear();
    const bool deleted = DeleteTree(*connection, JoinPath(m_strRoot, event), 0);
    TellLeftOut();
    if (deleted) {
        std::lock_guard races(m_racesMutex);
        // The cached races are dropped only when they are those of the deleted event.
        if (m_racesEvent == event)
            m_races.clear();
        return true;
    }
    ShowErrorBox("Delete Event Error", "An Error Occurred Deleting the Event",
                 m_treeError.empty() ? FailureDetails(*connection) : m_treeError);
    return false;
}

bool CEventManagement::DeleteTree(FtpClient &connection, const std::string &path, int depth)
{
    // A tree that deep is no event's: stop rather than follow it (a server may even show a
    // folder inside itself).
    if (depth > kMaxTreeDepth) {
        m_treeError = FormatC("The event holds folders more than %d deep; the deletion stopped "
                              "there.",
                              kMaxTreeDepth);
        return false;
    }
    // Every request names its path whole, the folder being deleted and a plain name in it, so
    // that nothing the server lists can lead outside it.
    std::vector<FtpEntry> entries;
    if (!ListFolder(connection, path, entries))
        return false;
    // A folder can be removed only once it is empty: its files go first, then its inner folders,
    // then the folder itself. The first failure ends the whole deletion, and what was removed up
    // to then stays removed.
    std::vector<std::string> folders;
    for (const FtpEntry &entry : entries) {
        if (entry.type == FtpEntryType::Folder)
            folders.push_back(entry.name);
        else if (!connection.Remove(JoinPath(path, entry.name)))
            return false;
    }
    for (const std::string &inner : folders)
        if (!DeleteTree(connection, JoinPath(path, inner), depth + 1))
            return false;
    return connection.RemoveDirectory(path);
}

int CEventManagement::DeleteRaces(const std::string &event,
                                  const std::vector<std::string> &remoteNames)
{
    if (IsUploading() || remoteNames.empty())
        return 0;
    if (Refused(RemoteNameProblem(event), "No race was deleted: ", "Delete Race Error"))
        return 0;
    std::lock_guard lock(m_connectionMutex);
    FtpClient *connection = Connection();
    if (!connection) {
        ShowMessageBox("No race was deleted: there is no connection to the server.",
                       "Delete Race Error", MB_OK, MB_ICONWARNING);
        return 0;
    }
    const std::string folder = JoinPath(m_strRoot, event);
    int deleted = 0;
    std::vector<std::string> failed;
    std::string details;
    // One failure does not stop the rest: the loop goes on, counts the successes and names all the
    // failures in a single box. A bad name is never sent to the server.
    for (const std::string &name : remoteNames) {
        const std::string nameProblem = RemoteNameProblem(name);
        if (nameProblem.empty() && connection->Remove(JoinPath(folder, name))) {
            ++deleted;
            continue;
        }
        failed.push_back(name);
        // Each failure overwrites the details, so the box explains the last one: if the first and
        // third of three fail, both are named with the third's reason.
        details = nameProblem.empty() ? Details(*connection) : nameProblem;
    }
    if (!failed.empty())
        ShowErrorBox("Delete Race Error",
                     "An Error Occurred Deleting the Race(s): " + Joined(failed), details);
    return deleted;
}

bool CEventManagement::StartUploadThread(const std::string &event, std::vector<std::string> files)
{
    if (IsUploading() || !RemoteNameProblem(event).empty())
        return false;
    // Every name is checked before any state changes, so a refused start leaves the results of the
    // previous upload as they were.
    for (const std::string &name : files)
        if (!RemoteNameProblem(name).empty())
            return false;
    // A worker that has finished is still joinable, and assigning a new thread over it would end
    // the program. Once it is joined, m_files and m_uploadEvent can be written without a lock; the
    // new worker reads them only after they are set.
    JoinWorker();
    m_files = std::move(files);
    m_uploadEvent = event;
    // A cancel left over from the previous run would stop this one before its first file.
    m_hCancelEvent.Reset();
    m_hDoneEvent.Reset();
    SetUploadError({});
    m_position = 0;
    // Uploading from here on, before the worker runs.
    m_uploading = true;
    try {
        m_hUploadThread = std::thread(&CEventManagement::UploadRaces, this);
    } catch (const std::system_error &) {
        // Without a thread nothing would ever clear the flag, and later requests would be turned
        // away.
        m_uploading = false;
        return false;
    }
    return true;
}

void CEventManagement::UploadRaces()
{
    const int count = static_cast<int>(m_files.size());
    int done = 0;
    if (m_listener)
        m_listener->OnUploadStarted(count);
    const std::string folder = JoinPath(m_strRoot, m_uploadEvent);
    UploadOutcome outcome = UploadOutcome::Completed;
    // The cancel is looked at before each file: the file being sent is always completed.
    while (done < count) {
        if (m_hCancelEvent.IsSet()) {
            outcome = UploadOutcome::Cancelled;
            break;
        }
        const std::string &name = m_files[static_cast<std::size_t>(done)];
        {
            // The lock covers one file and is released for the listener calls and the pause.
            std::lock_guard lock(m_connectionMutex);
            FtpClient *connection = Connection();
            if (!connection) {
                SetUploadError(name + ": there is no connection to the server.");
                outcome = UploadOutcome::Failed;
                break;
            }
            // The folder is entered for every file because UploadFile stores under the bare name,
            // and Connection may just have made a new connection that starts elsewhere.
            if (!connection->SetCurrentDirectory(folder)) {
                SetUploadError(name + ": the event's folder could not be entered: " +
                               Details(*connection));
                outcome = UploadOutcome::Failed;
                break;
            }
            if (!UploadFile(UploadFilePath(name), name)) {
                outcome = UploadOutcome::Failed;
                break;
            }
        }
        // Each file is worth 100, so the third file ends at 2 * 100 + 100 = 300. Setting it here
        // completes the step for an empty file too, which reports no progress of its own.
        m_position = static_cast<std::uint32_t>(done) * 100 + 100;
        if (m_listener)
            m_listener->OnUploadProgress(m_position);
        // The listener's pointer leads to this local, so it is valid only during OnRaceUploaded.
        // It is null when the race was not added to the list.
        RaceEntry race;
        const RaceEntry *added = AddUploadedRace(m_uploadEvent, name, race);
        ++done;
        if (m_listener)
            m_listener->OnRaceUploaded(done, count, added);
        // Waiting on the cancel event instead of sleeping lets a cancel cut the pause short.
        m_hCancelEvent.Wait(kPauseAfterFile);
    }
    // The worker never waits for the window: the box is posted.
    if (outcome == UploadOutcome::Failed)
        PostMessageBox("Upload error!\r\n\r\nDetails:\r\n" + UploadError(), "Tavrick", MB_OK,
                       MB_ICONWARNING);
    // The listener is told last, when m_uploading is already false. OnUploadEnded still runs on
    // the worker, so it must not call anything that joins this thread.
    m_hDoneEvent.Set();
    m_uploading = false;
    if (m_listener)
        m_listener->OnUploadEnded(outcome, done, count);
}

const RaceEntry *CEventManagement::AddUploadedRace(const std::string &event,
                                                   const std::string &remoteName,
                                                   RaceEntry &added)
{
    const std::string upper = UpperLatin1(remoteName);
    // "race1.htm" gives the row "RACE1"; a name without a dot is taken whole.
    const std::string row = upper.substr(0, upper.find('.'));
    std::lock_guard lock(m_racesMutex);
    // When another event is listed, the file was uploaded all the same, but its race has no place
    // in this list.
    if (m_racesEvent != event)
        return nullptr;
    // RACE1 is not RACE10: rows are matched whole.
    for (const RaceEntry &race : m_races)
        if (EqualNoCaseLatin1(race.row, row))
            return nullptr;
    added = {row, remoteName};
    // The list is already sorted, so inserting at the upper bound keeps it so. The caller gets its
    // own copy, not an element of m_races, which a later insertion could move.
    m_races.insert(std::upper_bound(m_races.begin(), m_races.end(), added, SortedRaceBefore),
                   added);
    return &added;
}

bool CEventManagement::UploadFile(const std::string &localPath, const std::string &remoteName)
{
    std::string bytes;
    // The file is read whole before anything is sent, so an unreadable file leaves the server
    // untouched.
    const int error = ReadWholeFile(localPath, bytes);
    if (error != 0) {
        SetUploadError(remoteName + ": the file could not be read: " +
                       (error == kNotRegularFile ? std::string("it is not a file.")
                                                 : FileErrorText(error)));
        return false;
    }
    // UploadRaces already holds this mutex when it calls here, so m_connectionMutex has to be one
    // that the same thread can lock twice.
    std::lock_guard lock(m_connectionMutex);
    FtpClient *connection = m_server.UploadConnection();
    if (!connection) {
        SetUploadError(remoteName + ": there is no connection to the server.");
        return false;
    }
    const std::uint32_t start = m_position;
    const std::uint64_t length = bytes.size();
    std::uint32_t shown = start;
    // The callback refers to locals of this method and may be used only while StoreBytes runs.
    const FtpClient::Progress progress = [&](std::uint64_t sent, std::uint64_t) {
        // An empty file has no percentage; this also keeps the division below from dividing by
        // zero.
        if (length == 0)
            return;
        // For the third file start is 200, and 512 of 2048 bytes give 200 + 25 = 225. The limit on
        // sent keeps the position from running into the next file's hundred.
        const auto position = static_cast<std::uint32_t>(start + std::min(sent, length) * 100 / length);
        // Many calls can fall on the same percent; the listener hears of each value once.
        if (position == shown)
            return;
        shown = position;
        m_position = position;
        if (m_listener)
            m_listener->OnUploadProgress(position);
    };
    if (!connection->StoreBytes(remoteName, bytes, progress)) {
        SetUploadError(remoteName + ": " + FtpErrorWithReply(*connection));
        return false;
    }
    // A transfer that ended without an error still counts as failed when the number of bytes sent
    // is not the file's length.
    if (connection->LastBytesSent() != length) {
        SetUploadError(FormatC("%s: %llu of its %llu bytes reached the server.",
                               remoteName.c_str(),
                               static_cast<unsigned long long>(connection->LastBytesSent()),
                               static_cast<unsigned long long>(length)));
        return false;
    }
    return true;
}

std::string CEventManagement::UploadError() const
{
    // A copy is returned under the lock, because the worker may replace the text at any time.
    std::lock_guard lock(m_errorMutex);
    return m_uploadError;
}

void CEventManagement::SetUploadError(const std::string &text)
{
    std::lock_guard lock(m_errorMutex);
    m_uploadError = text;
}

void CEventManagement::CancelUpload(const std::function<void()> &serve)
{
    if (IsUploading())
        m_hCancelEvent.Set();
    // The wait follows even when no upload runs, so that a finished worker is joined as well.
    Wait(serve);
}

void CEventManagement::WaitForUpload(const std::function<void()> &serve)
{
    Wait(serve);
}

void CEventManagement::Wait(const std::function<void()> &serve)
{
    // The worker never waits for the window, so the window may serve its events or not.
    if (serve)
        while (IsUploading() && !m_hDoneEvent.Wait(kServeInterval))
            serve();
    // The done event is set before the worker makes its last listener call, so only the join shows
    // that the thread has left this object.
    JoinWorker();
}

void CEventManagement::JoinWorker()
{
    // Before the first upload, or after an earlier join, there is nothing to join and the call
    // does nothing.
    if (m_hUploadThread.joinable())
        m_hUploadThread.join();
}

std::string CEventManagement::ShowFtpError(const std::string &caption, const std::string &text)
{
    // NewEvent calls this with the mutex already held, which again needs a lock the same thread
    // can take twice.
    std::lock_guard lock(m_connectionMutex);
    const FtpClient *connection = m_server.UploadConnection();
    const std::string details = connection ? Details(*connection) : std::string();
    ShowErrorBox(caption, text, details);
    // The caller gets the details as shown, or an empty text when there is no connection.
    return details;
}
