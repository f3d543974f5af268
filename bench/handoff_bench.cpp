// The decoder reader thread hands every crossing to the engine while holding up nothing else:
// a decoder at 115200 baud delivers a few hundred crossings per second, and one hand-off must
// stay far below a millisecond however long the session's log has grown.

#include "bench/benchsupport.h"
#include "engine/options.h"
#include "engine/raceengine.h"
#include "tests/engine/queuedwindow.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace {

constexpr int kRacers = 200;
constexpr int kLogLength = 100000;

// A race of 200 racers, each with a backup transponder, lapping about once a minute; the
// crossings come in time order as a decoder reports them.
class Race
{
public:
    Race() : m_engine(m_data)
    {
        g_TicksPerSecond = 65536;
        m_data.m_minLapSeconds = 10;
        m_data.m_backupIntervalSec = 1;
        for (int i = 0; i < kRacers; ++i) {
            TxAssignment assignment;
            assignment.m_txId = 1000 + i;
            assignment.m_backupTxId = 5000 + i;
            assignment.m_carNo = std::to_string(i + 1);
            assignment.m_firstName = "First";
            assignment.m_lastName = "Last";
            m_data.m_assignments.push_back(assignment);
        }
        m_data.SetFlagState(FlagState::Green);
    }

    CrossingRecord Next()
    {
        const int racer = static_cast<int>(m_seq % kRacers);
        const std::int64_t lap = m_seq / kRacers;
        CrossingRecord crossing;
        crossing.m_seq = ++m_seq;
        crossing.m_txId = 1000 + racer;
        crossing.m_time = (lap * 60 + 1) * 65536 + racer * 19000 + (racer * 7919 % 3000);
        crossing.m_power = 120;
        crossing.m_hits = 40;
        crossing.m_loop = 1;
        return crossing;
    }

    void HandOff() { HandOffLate(0); }
    // The next crossing made the given seconds earlier, as a stored crossing fetched back from
    // the decoder arrives.
    void HandOffLate(double seconds)
    {
        CrossingRecord crossing = Next();
        crossing.m_time -= static_cast<std::int64_t>(seconds * 65536);
        m_engine.TakeCrossing(crossing);
    }
    std::size_t LogLength() const { return m_data.m_crossings.size(); }
    const CRaceData &Data() const { return m_data; }
    CRaceEngine &Engine() { return m_engine; }

private:
    CRaceData m_data;
    CRaceEngine m_engine;
    std::uint32_t m_seq = 0;
};

// A whole race of 100 000 crossings from an empty log.
void BM_HandOffRace(benchmark::State &state)
{
    ImmediateWindow window;
    for (auto _ : state) {
        state.PauseTiming();
        auto race = std::make_unique<Race>();
        window.Takes(race->Engine());
        state.ResumeTiming();
        for (int i = 0; i < kLogLength; ++i)
            race->HandOff();
        state.PauseTiming();
        race.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kLogLength);
}
BENCHMARK(BM_HandOffRace)->Unit(benchmark::kMillisecond)->Iterations(3);

// One hand-off once the log holds 100 000 crossings: in time order; half a minute late, after
// other racers' later passings, which live scoring judges as in time order; a minute and a
// half late, before the racer's own previous passing, so that the whole log is rescored.
void BM_HandOffIntoLongLog(benchmark::State &state, double secondsLate)
{
    ImmediateWindow window;
    Race race;
    window.Takes(race.Engine());
    for (int i = 0; i < kLogLength; ++i)
        race.HandOff();
    for (auto _ : state)
        race.HandOffLate(secondsLate);
    state.SetItemsProcessed(state.iterations());
    state.counters["log"] = static_cast<double>(race.LogLength());
}
BENCHMARK_CAPTURE(BM_HandOffIntoLongLog, InTimeOrder, 0.0)->Unit(benchmark::kMicrosecond)->Iterations(20000);
BENCHMARK_CAPTURE(BM_HandOffIntoLongLog, LateAmongOthers, 30.0)->Unit(benchmark::kMicrosecond)->Iterations(20000);
BENCHMARK_CAPTURE(BM_HandOffIntoLongLog, LateBehindItsRacer, 90.0)->Unit(benchmark::kMillisecond)->Iterations(50);

// The worst case of a hand-off: a racer back after standing still since the start, whose
// caution scan walks the whole log to his one earlier crossing.
void BM_CautionScanOfALongAbsence(benchmark::State &state)
{
    Race race;
    for (int i = 0; i < kLogLength; ++i)
        race.HandOff();
    for (auto _ : state)
        benchmark::DoNotOptimize(race.Data().CautionSinceLastCrossing(999));
}
BENCHMARK(BM_CautionScanOfALongAbsence)->Unit(benchmark::kMicrosecond);

// How long 20 crossings hold the reader while the window answers none of them: the first is
// waited for up to CRaceEngine::kWindowWait, the others go to the window's queue behind it.
void BM_BusyWindowHoldsTheReaderOnce(benchmark::State &state)
{
    Race race;
    QueuedWindow window(race.Engine());
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i)
            race.HandOff();
        state.PauseTiming();
        // The window, free again, answers what it kept.
        for (const AppMessage &message : window.Take())
            message.Reply(0);
        state.ResumeTiming();
    }
    state.counters["wait_ms"] = static_cast<double>(CRaceEngine::kWindowWait.count());
}
BENCHMARK(BM_BusyWindowHoldsTheReaderOnce)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
