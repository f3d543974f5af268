// The memory a long session holds in the program: the main window with its pages (offscreen),
// the Timing page shown with its panes and grids, START pressed, and the crossings of 200 racers
// handed to the session's engine from a reader thread of their own, as the decoder link hands
// them, its notice posted after each second's 700; after each second the one-second timer's
// work (the recovery file's rewrite with the room kept for a save, the display list, the live
// race-data file). At the end of the feed, with every crossing shown, and after STOP (its save
// chooser cancelled, its XML copy written) the benchmark reports, in bytes a crossing over what
// the window held with the field before the first crossing: the heap in use (what the
// allocation operators handed out and not taken back), the resident memory of the process, and
// what the allocator holds beside the heap in use (free room in its arenas, the arenas of other
// threads counted). Beside them the crossing log's own bytes a crossing.

#include "bench/fieldpassings.h"
#include "bench/processholding.h"
#include "bench/qtbenchmain.h"
#include "engine/settingsstore.h"
#include "engine/windowmessages.h"
#include "platform/filechooser.h"
#include "platform/files.h"
#include "platform/messagebox.h"
#include "session/session.h"
#include "tests/support/tempdir.h"
#include "ui/main/dlgmain.h"
#include "ui/timing/dlgtiming.h"
#include "widgets/colortabctrl.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>


namespace {

constexpr int kRacers = 200;
constexpr int kFirstTx = 1000;
constexpr std::uint32_t kPerSecond = 700;

// A second's crossings at a time: the reader hands them to the engine while the window's
// loop answers, then waits until the window has had its second.
class Reader
{
public:
    Reader(Session &session, std::uint32_t crossings) : m_session(session), m_crossings(crossings)
    {
        m_thread = std::thread([this] { Run(); });
    }
    ~Reader()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    // True once a second's crossings have been handed over; false when all of them have.
    bool WaitForSecond()
    {
        while (!m_secondDone.load()) {
            if (m_finished.load())
                return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return true;
    }
    void NextSecond()
    {
        {
            std::lock_guard lock(m_mutex);
            m_secondDone = false;
            m_go = true;
        }
        m_wake.notify_all();
    }

private:
    void Run()
    {
        std::uint32_t seq = 0;
        while (seq < m_crossings) {
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_go || m_stop; });
                if (m_stop)
                    return;
                m_go = false;
            }
            for (std::uint32_t end = std::min(seq + kPerSecond, m_crossings); seq < end; ++seq)
                m_session.Engine().TakeCrossing(FieldPassing(seq, kRacers, kFirstTx, 60, 19000));
            m_session.Link().CrossingLogged(seq);
            m_secondDone = true;
            PostAppMessage(&m_session.NoticeTarget(), WM_DECODER_PASSINGS, 0, 0);
        }
        m_finished = true;
        PostAppMessage(&m_session.NoticeTarget(), WM_DECODER_PASSINGS, 0, 0);
    }

    Session &m_session;
    const std::uint32_t m_crossings;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_go = false;
    bool m_stop = false;
    std::atomic<bool> m_secondDone{false};
    std::atomic<bool> m_finished{false};
};

void BM_SessionWithItsGrids(benchmark::State &state)
{
    const auto crossings = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) {
        TempDir dir;
        CSettingsStore store(dir.File("tavrick.QSX"));
        SetMessageBoxHook([](const MessageBoxRequest &request) { return DefaultMessageBoxAnswer(request.buttons); });
        const FileChooserHook previousChooser =
            SetFileChooserHook([](const FileChooserRequest &) { return FileChooserAnswer{}; });
        SetSettingsStore(&store);
        g_WorkingDir = dir.Path() + "/data";
        MakeFolder(g_WorkingDir);
        WriteSettingString(kSettingsRoot, "SerialPorts", "COM1", dir.File("no-such-port"));
        {
            auto window = std::make_unique<CDlgMain>();
            Session &session = window->OwnSession();
            AssignField(session.Race(), kRacers, kFirstTx);
            window->OnInitDialog();
            window->resize(1280, 900);
            window->show();
            window->Tabs()->SelectTab(2);
            QCoreApplication::processEvents();
            session.Commands().Start();
            QCoreApplication::processEvents();
            const Holding before = Holding::Now();

            {
                Reader reader(session, crossings);
                reader.NextSecond();
                while (reader.WaitForSecond()) {
                    session.Commands().OnOneSecond();
                    QCoreApplication::processEvents();
                    reader.NextSecond();
                }
            }
            // Every crossing shown, and the live file's last rewrite done.
            session.FollowNewCrossings();
            QCoreApplication::processEvents();
            session.Outputs().WaitForLiveRaceData(std::chrono::seconds(60));
            QCoreApplication::processEvents();
            const Holding fed = Holding::Now();
            const double logged = static_cast<double>(session.Race().m_crossings.size());

            session.Commands().Stop();
            QCoreApplication::processEvents();
            session.WaitForXmlCopies(std::chrono::minutes(1));
            const Holding stopped = Holding::Now();

            fed.Report(state, "fed", before, logged);
            stopped.Report(state, "stop", before, logged);
            state.counters["log"] = logged;
            state.counters["record_B"] = static_cast<double>(sizeof(CrossingRecord));
            window.reset();
        }
        QCoreApplication::processEvents();
        SetSettingsStore(nullptr);
        SetFileChooserHook(previousChooser);
    }
}
BENCHMARK(BM_SessionWithItsGrids)
    ->ArgName("crossings")
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
