// The Assign page on the user-interface thread: the operator switching between two lists of
// 2 000 entries (the current one saved, the other read and shown in the grid), and the
// automatic refresh's tick with 1 000 lists in the folder.

#include "backoffice/assignfolder.h"
#include "core/pagehost.h"
#include "engine/options.h"
#include "engine/racedata.h"
#include "engine/settingsstore.h"
#include "outputs/sessionoutputs.h"
#include "platform/files.h"
#include "platform/qt/qtmessageloop.h"
#include "session/session.h"
#include "tests/support/tempdir.h"
#include "ui/assign/assigngrid.h"
#include "ui/assign/dlgassign.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QListWidget>

#include <memory>
#include <string>

namespace {

constexpr int kEntries = 2000;
constexpr int kListFiles = 1000;

// The host the page needs, without a main window: the Assign page counts as shown, and title and
// FTP updates are dropped. It refers to the session, which must outlive it.
class BenchHost : public PageHost
{
public:
    explicit BenchHost(Session &session) : m_session(session) {}
    SessionOutputs &Outputs() override { return m_session.Outputs(); }
    void SetMainWindowTitle(const std::string &) override {}
    bool IsPageShown(int page) const override { return page == kAssignPage; }
    void UpdateFtpControls() override {}

private:
    Session &m_session;
};

// Makes kEntries rows with transponder numbers counting up from 'first'. With first 1000, row 8 is
// "1008,9,Lastname8,First8,Pro,,61.125", as 8 % 7 is 1.
std::string LongList(int first)
{
    std::string csv;
    for (int i = 0; i < kEntries; ++i) {
        const std::string n = std::to_string(i);
        csv += std::to_string(first + i) + "," + std::to_string(i + 1) + ",Lastname" + n + ",First" + n +
               ",Pro,," + std::to_string(60 + i % 7) + ".125\r\n";
    }
    return csv;
}

// A data root and settings store of its own, with the page shown on it.
class PageOnRoot
{
public:
    PageOnRoot()
    {
        // The working folder is a global, so the old value is kept for the destructor to put back.
        m_savedRoot = g_WorkingDir;
        g_WorkingDir = m_dir.Path();
        m_store = std::make_unique<CSettingsStore>(m_dir.File("bench.QSX"));
        SetSettingsStore(m_store.get());
        MakeFolder(AssignFolderPath());
    }
    ~PageOnRoot()
    {
        // The page was given the host and the session. As the first member declared it would be
        // destroyed last, after both, so it is ended here by hand.
        page.reset();
        // The global pointer is cleared while the store still exists; m_store is destroyed only
        // after this body.
        SetSettingsStore(nullptr);
        g_WorkingDir = m_savedRoot;
    }
    void Write(const std::string &name, const std::string &bytes) const
    {
        WriteFileBytes(JoinPath(AssignFolderPath(), name), bytes);
    }
    // Called once the list files are written, so that the page finds them when it is first shown.
    void Open()
    {
        page = std::make_unique<CDlgAssign>(m_host, m_session.Race(), m_session.AssignOutputs(), nullptr);
        page->resize(1000, 700);
        page->show();
        page->OnPageShown();
        // Runs the events queued by showing the page, so they are not counted in the first timed
        // pass.
        QCoreApplication::processEvents();
    }

    std::unique_ptr<CDlgAssign> page;

private:
    TempDir m_dir;
    std::string m_savedRoot;
    std::unique_ptr<CSettingsStore> m_store;
    // The order of these three matters: the session is built on the loop and the host on the
    // session.
    QtMessageLoop m_loop;
    Session m_session{m_loop};
    BenchHost m_host{m_session};
};

void BM_PageSwitchesBetweenLongLists(benchmark::State &state)
{
    PageOnRoot root;
    const std::string params = "Laps,250\r\nLength,402.500\r\nDuration,30\r\nBreakout,0.500\r\n";
    // The two lists use the numbers 1000 to 2999 and 5000 to 6999, so no number is in both.
    root.Write("EAST.CSV", LongList(1000));
    root.Write("EAST.DAT", params);
    root.Write("WEST.CSV", LongList(5000));
    root.Write("WEST.DAT", params);
    root.Open();
    QListWidget &list = *root.page->AssignList();
    int row = 0;
    for (auto _ : state) {
        // Goes 1, 0, 1 and so on: selecting the row that is already current would signal no
        // change, and nothing would be measured.
        row = 1 - row;
        list.setCurrentRow(row);
        // Inside the timed loop, so that the repainting a switch queues is part of its cost.
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = root.page->Grid()->GetRowCount() - 1;
}
BENCHMARK(BM_PageSwitchesBetweenLongLists)->Unit(benchmark::kMillisecond);

void BM_PageRefreshTickWithManyLists(benchmark::State &state)
{
    PageOnRoot root;
    // The files are written once, before the page opens; the timed ticks find a folder that this
    // benchmark no longer changes.
    for (int i = 0; i < kListFiles; ++i)
        root.Write("RACE " + std::to_string(i) + ".CSV", ",,,\r\n");
    root.Open();
    for (auto _ : state)
        root.page->OnTimer(CDlgAssign::kTimerRefresh);
    state.counters["lists"] = root.page->AssignList()->count();
}
BENCHMARK(BM_PageRefreshTickWithManyLists)->Unit(benchmark::kMillisecond);

} // namespace
