// The crossing panes of the Timing page in a long session: 200 racers and 200 000 crossings in
// the log (a 24-hour race), the page on screen (offscreen) with the all-crossings pane shown. Measured on the
// GUI thread, each with its repaint:
//   - one new crossing shown in the all-crossings pane (the page's Refill after a hand-off),
//   - a full Refill, with and without "Hide Deleted" (whose pass visits every row),
//   - one edit end to end: Insert Manual Crossing in the middle of the log, which rescores
//     the session and publishes it; the crossing is taken out again outside the measure.
// Targets: under 1 ms, under 50 ms and under 100 ms.

#include "bench/fieldpassings.h"
#include "bench/qtbenchmain.h"
#include "engine/options.h"
#include "engine/raceengine.h"
#include "engine/settingsstore.h"
#include "grid/gridctrl.h"
#include "platform/files.h"
#include "platform/messagebox.h"
#include "tests/support/tempdir.h"
#include "ui/main/dlgmain.h"
#include "ui/timing/dlgallcrossings.h"
#include "ui/timing/dlgsinglecrossings.h"
#include "ui/timing/dlgtiming.h"
#include "widgets/colortabctrl.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <memory>
#include <mutex>

namespace {

constexpr int kRacers = 200;
constexpr int kLoggedCrossings = 200000;
constexpr int kFirstTx = 1000;

CrossingRecord Passing(std::uint32_t seq)
{
    // A minute a lap for everyone, the racers a quarter of a second apart.
    return FieldPassing(seq, kRacers, kFirstTx, 60, 16384);
}

// The session and the window, made at the first use and kept for every benchmark.
class PaneSession
{
public:
    PaneSession()
    {
        // No decoder is connected here; its box is not part of the measure.
        SetMessageBoxHook([](const MessageBoxRequest &request) { return DefaultMessageBoxAnswer(request.buttons); });
        SetSettingsStore(&m_store);
        g_WorkingDir = m_dir.Path() + "/data";
        MakeFolder(g_WorkingDir);
        WriteSettingString(kSettingsRoot, "SerialPorts", "COM1", m_dir.File("no-such-port"));

        m_window = std::make_unique<CDlgMain>();
        CRaceData &race = m_window->OwnSession().Race();
        AssignField(race, kRacers, kFirstTx);
        for (; m_seq < kLoggedCrossings; ++m_seq)
            m_window->OwnSession().Engine().TakeCrossing(Passing(m_seq));
        m_window->OnInitDialog();
        m_window->resize(1280, 900);
        m_window->show();
        m_window->Tabs()->SelectTab(2);
        QCoreApplication::processEvents();
        Page().OnPassingsChanged();
        QCoreApplication::processEvents();
    }

    CDlgTiming &Page() const { return *m_window->TimingPage(); }
    CDlgAllCrossings &Pane() const { return Page().AllPane(); }
    // What the grid was asked to draw, drawn.
    static void Paint() { QCoreApplication::processEvents(); }
    void TakeNext() { m_window->OwnSession().Engine().TakeCrossing(Passing(m_seq++)); }

private:
    TempDir m_dir;
    CSettingsStore m_store{m_dir.File("tavrick.QSX")};
    std::unique_ptr<CDlgMain> m_window;
    std::uint32_t m_seq = 0;
};

PaneSession &Session()
{
    static std::unique_ptr<PaneSession> session;
    if (!session) {
        session = std::make_unique<PaneSession>();
        ReleaseBeforeApplicationEnds([] { session.reset(); });
    }
    return *session;
}

void BM_ShowOneNewCrossing(benchmark::State &state)
{
    PaneSession &session = Session();
    for (auto _ : state) {
        state.PauseTiming();
        session.TakeNext();
        state.ResumeTiming();
        session.Pane().ShowNewCrossings();
        session.Paint();
    }
}
BENCHMARK(BM_ShowOneNewCrossing)->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_FullRefill(benchmark::State &state)
{
    PaneSession &session = Session();
    g_HideDeleted = static_cast<int>(state.range(0));
    for (auto _ : state) {
        session.Pane().Refill();
        session.Paint();
    }
    g_HideDeleted = 0;
    session.Pane().ApplyRowHiding();
}
BENCHMARK(BM_FullRefill)->ArgName("hide_deleted")->Arg(0)->Arg(1)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_InsertManualCrossingEndToEnd(benchmark::State &state)
{
    PaneSession &session = Session();
    CDlgTiming &page = session.Page();
    page.SinglePane().m_selectedTx = kFirstTx + 7;
    const int row = kLoggedCrossings / 2;
    for (auto _ : state) {
        page.AllPane().m_selection = CellRange(row, 1, row, 8);
        page.OnInsertManualCrossing();
        session.Paint();
        state.PauseTiming();
        // The manual crossing leaves the log again, so that each edit finds the same log.
        page.AllPane().m_selection = CellRange(row, 1, row, 8);
        page.OnDeleteCrossing();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InsertManualCrossingEndToEnd)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace
