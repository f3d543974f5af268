#pragma once

#include "upload/eventmanagement.h"
#include "widgets/modaldialog.h"

#include <functional>
#include <string>

class CResultsConversionPage;
class CUploadServer;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

// "Event Management": the events of the upload server and the races of the one selected, with
// New, Delete, Add Race(s) (through the upload chooser, uploaded by the worker with its count
// and Cancel Upload), Select All, Select None and Delete Race(s). Every server request goes
// through the main window's upload connection; while an upload runs the connection is the
// worker's, and a newly selected event's races are listed once it has ended.
class CDlgEventManagement : public CModalDialog, private CEventUploadListener
{
public:
    static constexpr int kDialogId = 219;
    static constexpr int kEventList = 1274;
    static constexpr int kRaceList = 1275;
    static constexpr int kProgress = 1291;
    static constexpr int kUploadState = 1295;
    static constexpr int kUploadCount = 1294;
    static constexpr int kCancelUpload = 1293;
    static constexpr int kNew = 1271;
    static constexpr int kDelete = 1272;
    static constexpr int kAddRaces = 1278;
    static constexpr int kSelectAll = 1288;
    static constexpr int kSelectNone = 1289;
    static constexpr int kDeleteRaces = 1276;

    // Asks the operator for a new event's start date and name (the New Event dialog); false
    // when cancelled.
    using NewEventPrompt = std::function<bool(EventDate &date, std::string &name)>;

    // The conversion page is the upload chooser's (its Browse is off without one).
    CDlgEventManagement(CUploadServer &server, CResultsConversionPage *conversion,
                        QWidget *parent = nullptr);
    ~CDlgEventManagement() override;

    // New is off until the prompt is given.
    void SetNewEventPrompt(NewEventPrompt prompt);

    void ListEvents();
    void ListRaces(const std::string &event);
    bool IsUploading() const { return m_events.IsUploading(); }
    // Stops a running upload after the file being sent and waits for it, serving the window's
    // events meanwhile; then the races are listed again.
    void CancelUpload();

    // Ending the dialog while an upload runs cancels it first and waits for the worker.
    void done(int result) override;

protected:
    void OnInitDialog() override;

private:
    void OnEventSelected();
    void OnNew();
    void OnDelete();
    void OnAddRaces();
    void OnDeleteRaces();
    void SetAllChecked(bool checked);
    void EnableButtons(bool enable);
    void ShowUploadControls(bool show);
    // The name of the selected event; empty when none is selected.
    std::string SelectedEvent() const;
    void AddRaceRow(const RaceEntry &race);

    void OnUploadStarted(int count) override;
    void OnUploadProgress(std::uint32_t position) override;
    void OnRaceUploaded(int done, int count, const RaceEntry *added) override;
    void OnUploadEnded(UploadOutcome outcome, int done, int count) override;
    // Runs on the dialog's thread, after what is already waiting there.
    void OnDialogThread(std::function<void()> work);

    CResultsConversionPage *m_conversion;
    NewEventPrompt m_askNewEvent;
    QListWidget *m_eventList;
    QListWidget *m_raceList;
    QProgressBar *m_progress;
    QLabel *m_uploadState;
    QLabel *m_uploadCount;
    QPushButton *m_cancelUpload;
    QPushButton *m_new;
    QPushButton *m_delete;
    QPushButton *m_addRaces;
    QPushButton *m_selectAll;
    QPushButton *m_selectNone;
    QPushButton *m_deleteRaces;
    // The event whose races the list shows.
    std::string m_racesEvent;
    // Last: its worker has ended before the controls it reports to go.
    CEventManagement m_events;
};
