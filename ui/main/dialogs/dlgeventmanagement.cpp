/*
 * Lists the upload server's events and the races of the selected one, and creates, deletes and
 * uploads through m_events, which also runs the upload worker. Server requests made here run on
 * the dialog's thread, but the worker reports through the listener methods, which queue their work
 * to that thread before touching a control. m_racesEvent names the event whose races are in the
 * list; it can differ from the selection, and the steps after an upload or before a new one
 * compare the two. The buttons that would use the connection stay off from the start of an upload
 * until it ends or is cancelled.
 */
#include "ui/main/dialogs/dlgeventmanagement.h"

#include "platform/messagebox.h"
#include "ui/main/dialogs/dlguploadfiles.h"
#include "upload/uploadfolder.h"
#include "widgets/dialogtemplate.h"
#include "widgets/uiutilities.h"

#include <QLabel>
#include <QListWidget>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>

namespace {

// The row shows a text of its own; the name the server knows the race by travels with it under
// this role, for OnDeleteRaces.
constexpr int kRemoteNameRole = Qt::UserRole;

// Latin-1 maps each byte to one character, so a name from the server survives the trip through a
// list row and back through Bytes() unchanged.
QString Latin1(const std::string &text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

std::string Bytes(const QString &text)
{
    return text.toLatin1().toStdString();
}

QString CountText(int done, int count)
{
    return QStringLiteral("%1 of %2").arg(done).arg(count);
}

} // namespace

CDlgEventManagement::CDlgEventManagement(CUploadServer &server, CResultsConversionPage *conversion,
                                         QWidget *parent)
    : CModalDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_conversion(conversion),
      m_eventList(new QListWidget(this)),
      m_raceList(new QListWidget(this)),
      m_progress(new QProgressBar(this)),
      m_uploadState(new QLabel(QStringLiteral("Uploading"), this)),
      m_uploadCount(new QLabel(this)),
      m_cancelUpload(new QPushButton(QStringLiteral("Cancel\nUpload"), this)),
      m_new(new QPushButton(QStringLiteral("New"), this)),
      m_delete(new QPushButton(QStringLiteral("Delete"), this)),
      m_addRaces(new QPushButton(QStringLiteral("Add Race(s)"), this)),
      m_selectAll(new QPushButton(QStringLiteral("Select All"), this)),
      m_selectNone(new QPushButton(QStringLiteral("Select None"), this)),
      m_deleteRaces(new QPushButton(QStringLiteral("Delete Race(s)"), this)),
      m_events(server, this)
{
    setObjectName(ControlName(kDialogId));
    setWindowTitle(QStringLiteral("Event Management"));
    DialogTemplate dialog(this, 486, 194);
    dialog.AddText(QStringLiteral("Select Event Title to Upload to"), 55, 7, 113, 8, Qt::AlignHCenter);
    dialog.Add(m_eventList, kEventList, 7, 18, 207, 146);
    dialog.AddText(QStringLiteral("Races on Server"), 278, 7, 89, 8, Qt::AlignHCenter);
    dialog.Add(m_raceList, kRaceList, 221, 18, 202, 145);
    dialog.Add(m_progress, kProgress, 425, 17, 10, 146);
    auto *ok = dialog.Add(new QPushButton(QStringLiteral("OK"), this), 1, 438, 7, 41, 14);
    dialog.Add(m_uploadState, kUploadState, 439, 58, 33, 8);
    dialog.Add(m_uploadCount, kUploadCount, 436, 69, 42, 23);
    dialog.Add(m_cancelUpload, kCancelUpload, 438, 136, 41, 26);
    dialog.Add(m_new, kNew, 7, 173, 50, 14);
    dialog.Add(m_delete, kDelete, 65, 173, 50, 14);
    dialog.Add(m_addRaces, kAddRaces, 222, 173, 56, 14);
    dialog.Add(m_selectAll, kSelectAll, 284, 173, 50, 14);
    dialog.Add(m_selectNone, kSelectNone, 340, 173, 50, 14);
    dialog.Add(m_deleteRaces, kDeleteRaces, 396, 173, 56, 14);
    m_eventList->setSortingEnabled(true);
    m_raceList->setSortingEnabled(true);
    m_progress->setOrientation(Qt::Vertical);
    m_progress->setTextVisible(false);
    m_uploadState->setAlignment(Qt::AlignHCenter);
    m_uploadCount->setAlignment(Qt::AlignCenter);
    m_uploadCount->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    ok->setDefault(true);
    // Buttons in a dialog are auto-default unless told otherwise, and one with the focus would
    // then take Enter in place of OK.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(button == ok);
    m_new->setEnabled(false);

    connect(ok, &QPushButton::clicked, this, &CDlgEventManagement::accept);
    connect(m_eventList, &QListWidget::itemSelectionChanged, this,
            &CDlgEventManagement::OnEventSelected);
    connect(m_new, &QPushButton::clicked, this, &CDlgEventManagement::OnNew);
    connect(m_delete, &QPushButton::clicked, this, &CDlgEventManagement::OnDelete);
    connect(m_addRaces, &QPushButton::clicked, this, &CDlgEventManagement::OnAddRaces);
    connect(m_selectAll, &QPushButton::clicked, this, [this] { SetAllChecked(true); });
    connect(m_selectNone, &QPushButton::clicked, this, [this] { SetAllChecked(false); });
    connect(m_deleteRaces, &QPushButton::clicked, this, &CDlgEventManagement::OnDeleteRaces);
    connect(m_cancelUpload, &QPushButton::clicked, this, &CDlgEventManagement::CancelUpload);
}

// Calls that OnDialogThread still has queued are dropped by Qt together with the dialog, so none
// of them runs on a destroyed one.
CDlgEventManagement::~CDlgEventManagement()
{
    m_events.CancelUpload();
}

// New needs both a prompt and a free connection. A prompt given during an upload leaves the button
// off, and EnableButtons turns it on at the end.
void CDlgEventManagement::SetNewEventPrompt(NewEventPrompt prompt)
{
    m_askNewEvent = std::move(prompt);
    m_new->setEnabled(m_askNewEvent != nullptr && !IsUploading());
}

void CDlgEventManagement::OnInitDialog()
{
    ShowUploadControls(false);
    ListEvents();
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
}

void CDlgEventManagement::ShowUploadControls(bool show)
{
    const std::initializer_list<QWidget *> controls = {m_cancelUpload, m_progress, m_uploadState,
                                                       m_uploadCount};
    for (QWidget *control : controls)
        control->setVisible(show);
}

// OK and the event list are left out on purpose: during an upload the operator can still close the
// dialog, which cancels it through done(), or pick another event, whose races OnUploadEnded lists.
void CDlgEventManagement::EnableButtons(bool enable)
{
    for (QPushButton *button : {m_selectNone, m_selectAll, m_deleteRaces, m_delete, m_addRaces})
        button->setEnabled(enable);
    m_new->setEnabled(enable && m_askNewEvent != nullptr);
}

// Events have no data besides their text, so the row text is the event's name. Callers test for
// the empty string before they send a request.
std::string CDlgEventManagement::SelectedEvent() const
{
    const QList<QListWidgetItem *> selected = m_eventList->selectedItems();
    return selected.isEmpty() ? std::string() : Bytes(selected.front()->text());
}

// Only the events are refilled. The race rows and m_racesEvent stay as they were, so after New the
// list can show races while no event is selected.
void CDlgEventManagement::ListEvents()
{
    // Refilling selects nothing: it is no selection of the operator's.
    const QSignalBlocker blocker(m_eventList);
    m_eventList->clear();
    // A listing that failed has shown its box and leaves the list empty.
    for (const std::string &event : m_events.ListEvents().value_or(std::vector<std::string>()))
        m_eventList->addItem(Latin1(event));
}

// The list sorts itself, so a row added during an upload lands in its sorted place. The check
// state must be set once, or the row would show no check box.
void CDlgEventManagement::AddRaceRow(const RaceEntry &race)
{
    auto *item = new QListWidgetItem(Latin1(race.row));
    item->setData(kRemoteNameRole, Latin1(race.remoteName));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    m_raceList->addItem(item);
}

// repaint() draws the emptied list at once, so the former event's rows are gone from view while
// the request runs. m_racesEvent is set before the request, so after a failed one the empty list
// still counts as this event's.
void CDlgEventManagement::ListRaces(const std::string &event)
{
    m_raceList->clear();
    m_raceList->repaint();
    m_racesEvent = event;
    for (const RaceEntry &race : m_events.ListRaces(event).value_or(std::vector<RaceEntry>()))
        AddRaceRow(race);
}

void CDlgEventManagement::OnEventSelected()
{
    // The worker has the connection: the races are listed when it has ended.
    if (IsUploading())
        return;
    const std::string event = SelectedEvent();
    if (!event.empty())
        ListRaces(event);
}

void CDlgEventManagement::OnNew()
{
    EventDate date;
    std::string name;
    if (!m_askNewEvent || !m_askNewEvent(date, name))
        return;
    if (m_events.NewEvent(date, name))
        ListEvents();
}

void CDlgEventManagement::OnDelete()
{
    const std::string event = SelectedEvent();
    if (event.empty()) {
        ShowMessageBox("No Event Selected!", "Tavrick", MB_OK, MB_ICONWARNING);
        return;
    }
    if (ShowMessageBox("This will delete all races under the event!", "Tavrick", MB_OKCANCEL) != IDOK)
        return;
    if (!m_events.DeleteEvent(event))
        return;
    ListEvents();
    // The rows and m_racesEvent go together: with the name left behind, a new event of the same
    // name would pass in OnAddRaces for one already listed.
    m_raceList->clear();
    m_racesEvent.clear();
}

void CDlgEventManagement::OnAddRaces()
{
    const std::string event = SelectedEvent();
    if (event.empty()) {
        ShowMessageBox("Select an event to upload to first.");
        return;
    }
    std::vector<std::string> files;
    {
        // After Cancel the chooser hands over no files, and the empty check below ends the call.
        CDlgUploadFiles chooser(m_conversion, this);
        chooser.m_strPattern = UploadXmlPattern();
        chooser.exec();
        chooser.GetChosenFiles(files);
    }
    if (files.empty())
        return;
    // The races the upload adds to are those of the event it goes to.
    if (m_racesEvent != event)
        ListRaces(event);
    // From here the connection is the worker's, so the races had to be listed before. The rows it
    // reports are then added to that list.
    if (!m_events.StartUploadThread(event, files)) {
        ShowMessageBox("Failed upload!", "Tavrick", MB_OK, MB_ICONWARNING);
        return;
    }
    // This may follow the start even if the worker ends at once: its end report is queued and runs
    // only when this method has returned to the event loop, so the buttons are not left off.
    EnableButtons(false);
}

void CDlgEventManagement::SetAllChecked(bool checked)
{
    for (int i = 0; i < m_raceList->count(); ++i)
        m_raceList->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void CDlgEventManagement::OnDeleteRaces()
{
    std::vector<std::string> names;
    for (int i = 0; i < m_raceList->count(); ++i)
        if (m_raceList->item(i)->checkState() == Qt::Checked)
            names.push_back(Bytes(m_raceList->item(i)->data(kRemoteNameRole).toString()));
    // The checked rows belong to m_racesEvent, which need not be the selected event, so the
    // deletion names that one.
    if (!names.empty())
        m_events.DeleteRaces(m_racesEvent, names);
    // The list is read again whatever the deletion returned, and also when nothing was checked.
    const std::string event = SelectedEvent();
    if (m_raceList->count() > 0 && !event.empty())
        ListRaces(event);
}

// The pump keeps the window alive during the wait and runs the worker's queued reports. The second
// pump must come before ListRaces: a queued row for a race just uploaded would otherwise be added
// after the server had already listed it, and show twice.
void CDlgEventManagement::CancelUpload()
{
    m_events.CancelUpload([] { PumpMessages(); });
    // What the worker said last is shown before the races are listed again.
    PumpMessages();
    const std::string event = SelectedEvent();
    if (!event.empty())
        ListRaces(event);
    EnableButtons(true);
}

// QDialog sends accept() and reject() through here, so each of these ways out frees the connection
// first.
void CDlgEventManagement::done(int result)
{
    if (IsUploading())
        CancelUpload();
    CModalDialog::done(result);
}

// Queued calls run in the order they were posted, so start, progress and end reach the controls in
// the worker's order. The work runs after the caller has moved on and must hold copies, not
// references to the caller's locals.
void CDlgEventManagement::OnDialogThread(std::function<void()> work)
{
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void CDlgEventManagement::OnUploadStarted(int count)
{
    OnDialogThread([this, count] {
        m_uploadState->setText(QStringLiteral("Uploading"));
        m_uploadCount->setText(CountText(0, count));
        // Each race has 100 steps of the bar: 3 races give a range of 0 to 300.
        m_progress->setRange(0, count * 100);
        m_progress->setValue(0);
        ShowUploadControls(true);
    });
}

void CDlgEventManagement::OnUploadProgress(std::uint32_t position)
{
    OnDialogThread([this, position] { m_progress->setValue(static_cast<int>(position)); });
}

// The entry is copied here, on the worker's side, because the pointer need not be valid when the
// queued call runs. Null means there is no row to add; the count moves on all the same.
void CDlgEventManagement::OnRaceUploaded(int done, int count, const RaceEntry *added)
{
    const bool hasRow = added != nullptr;
    const RaceEntry race = hasRow ? *added : RaceEntry{};
    OnDialogThread([this, done, count, hasRow, race] {
        m_uploadCount->setText(CountText(done, count));
        if (hasRow)
            AddRaceRow(race);
    });
}

void CDlgEventManagement::OnUploadEnded(UploadOutcome outcome, int, int)
{
    OnDialogThread([this, outcome] {
        ShowUploadControls(false);
        // A failed upload keeps its count in view, with what became of it.
        if (outcome == UploadOutcome::Failed) {
            m_uploadState->setText(QStringLiteral("Upload error!"));
            m_uploadState->show();
            m_uploadCount->show();
        }
        EnableButtons(true);
        // OnEventSelected lists nothing during an upload, so a selection made meanwhile is caught
        // up with here. With an upload to A and B selected since, m_racesEvent is A and the races
        // of B are listed; with A still selected its rows are already there.
        const std::string event = SelectedEvent();
        if (!event.empty() && event != m_racesEvent)
            ListRaces(event);
    });
}
