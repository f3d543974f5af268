#pragma once

#include "upload/uploadnames.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

class CUploadServer;
class FtpClient;
struct FtpEntry;
class NamedEvent;

// A race of an event folder as the race list shows it: its row and the file on the server,
// named exactly as the listing gave it.
struct RaceEntry
{
    std::string row;
    std::string remoteName;
    bool operator==(const RaceEntry &) const = default;
};

enum class UploadOutcome { Completed, Cancelled, Failed };

// What the upload worker tells the dialog, from the worker's thread. An implementation with a
// window brings each call to the window's thread (queued, never waiting for it).
class CEventUploadListener
{
public:
    virtual ~CEventUploadListener() = default;
    // The upload of `count` files begins: the count shows "0 of <count>", the progress runs
    // from 0 to count x 100.
    virtual void OnUploadStarted(int count) = 0;
    virtual void OnUploadProgress(std::uint32_t position) = 0;
    // `done` files of `count` are on the server; `added` is the race the list gained, or null
    // when it had a row of that name.
    virtual void OnRaceUploaded(int done, int count, const RaceEntry *added) = 0;
    // The worker has finished; `done` files went up.
    virtual void OnUploadEnded(UploadOutcome outcome, int done, int count) = 0;
};

// The event management's conversation with the upload server, over the main window's one
// upload connection: the event folders of the root, the races of an event, a new event, an
// event deleted with everything in it, races deleted, and races uploaded by a worker thread
// that can be cancelled between files. The dialog owns one and forwards to it; the shell runs
// it without a window.
//
// One thread at a time uses the connection: every operation holds the connection's lock, and
// the dialog's own operations are refused while an upload runs (the dialog lists the races of
// a newly selected event once the upload has ended).
//
// The server's word is never taken as a path: a name from a listing is used only as a plain
// name inside the folder listed (platform/ftplisting.h), every remote path is the root or an
// event folder joined with such a name, and the names a listing had to leave out are told to
// the operator once, in one box.
class CEventManagement
{
public:
    // Deeper folders inside an event are not deleted: the deletion stops there and fails.
    static constexpr int kMaxTreeDepth = 16;

    explicit CEventManagement(CUploadServer &server, CEventUploadListener *listener = nullptr);
    // A running upload is cancelled and waited for.
    ~CEventManagement();
    CEventManagement(const CEventManagement &) = delete;
    CEventManagement &operator=(const CEventManagement &) = delete;

    // The event folders of the root in text order (by month, then day, then year). When the
    // root cannot be listed, the "Event List Error" box with the server's answer and the
    // error, and nothing; the connection is made again when it does not answer.
    std::optional<std::vector<std::string>> ListEvents();
    // The races of the event's folder, in row order, and they become the race list the
    // upload adds to. When the folder cannot be listed, the "Race List Error" box and nothing.
    std::optional<std::vector<RaceEntry>> ListRaces(const std::string &event);
    std::vector<RaceEntry> Races() const;
    void ClearRaces();

    // Creates the folder of a new event in the root; a refusal shows the "Add Event Error"
    // box with the server's answer. A name that could not be sent is refused first.
    bool NewEvent(const EventDate &date, const std::string &name);
    // Deletes the event's folder with all its files and folders; a failure shows the "Delete
    // Event Error" box (what was deleted before stays deleted).
    bool DeleteEvent(const std::string &event);
    // Deletes the race files of the event by the names the listing gave; the names that could
    // not be deleted are told of in one box. The count deleted.
    int DeleteRaces(const std::string &event, const std::vector<std::string> &remoteNames);

    // Starts the worker over the names ("RACE1.XML", from "UploadXML") into the event's
    // folder; false when an upload runs or no worker can be started.
    bool StartUploadThread(const std::string &event, std::vector<std::string> files);
    // From the start of an upload until its worker's last step.
    bool IsUploading() const { return m_uploading.load(); }
    // Asks a running upload to stop after the file being sent and waits for the worker,
    // calling `serve` while it waits (the dialog serves its window's events).
    void CancelUpload(const std::function<void()> &serve = {});
    // Waits for a running upload to end by itself, calling `serve` while it waits.
    void WaitForUpload(const std::function<void()> &serve = {});

    // Copies a local file to the remote file in the current remote folder, the progress
    // following it; false when the file cannot be read, the server refuses or takes fewer
    // bytes than the file holds (UploadError says which).
    bool UploadFile(const std::string &localPath, const std::string &remoteName);
    std::string UploadError() const;

    // The error box of the server operations: the text, "Details:" and the server's last
    // reply without line breaks; gives that reply.
    std::string ShowFtpError(const std::string &caption, const std::string &text);

private:
    // The connection, checked, and made again when it does not answer; null when there is
    // none. The caller holds the lock.
    FtpClient *Connection();
    // The entries of the folder (absolute); the names left out are gathered for TellLeftOut.
    bool ListFolder(FtpClient &connection, const std::string &folder,
                    std::vector<FtpEntry> &entries);
    // The box of a listing that failed.
    void ShowListError(const char *caption, const char *text, const FtpClient *connection);
    // One box with the names left out since the last one and not told before.
    void TellLeftOut();
    bool DeleteTree(FtpClient &connection, const std::string &path, int depth);
    void UploadRaces();
    void JoinWorker();
    void Wait(const std::function<void()> &serve);
    const RaceEntry *AddUploadedRace(const std::string &event, const std::string &remoteName,
                                     RaceEntry &added);
    void SetUploadError(const std::string &text);

    CUploadServer &m_server;
    CEventUploadListener *m_listener;
    const std::string m_strRoot = "/";

    std::recursive_mutex m_connectionMutex;

    mutable std::mutex m_racesMutex;
    std::string m_racesEvent;
    std::vector<RaceEntry> m_races;

    std::vector<std::string> m_files;
    std::string m_uploadEvent;
    std::thread m_hUploadThread;
    std::atomic<bool> m_uploading{false};
    std::atomic<std::uint32_t> m_position{0};
    NamedEvent &m_hCancelEvent;
    NamedEvent &m_hDoneEvent;

    mutable std::mutex m_errorMutex;
    std::string m_uploadError;
    std::string m_treeError;

    // Guarded by the connection's lock.
    std::vector<std::string> m_leftOut;
    std::set<std::string> m_toldLeftOut;
};
