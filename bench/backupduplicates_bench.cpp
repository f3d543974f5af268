// A field in which every car carries two transponders: each passing is read twice, and the
// second read is a backup duplicate that scoring keeps aside, out of the log. Every rescore puts
// them back in their places to judge them again. Against the same race without the second reads
// (the same log), times_plain is what they cost the rescore.

#include "engine/options.h"
#include "engine/raceengine.h"
#include "tests/engine/decoderpassing.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>

namespace {

constexpr int kRacers = 100;
constexpr int kLaps = 1000; // 100 000 logged crossings, as many kept aside with the second reads

struct TwoTransponderRace
{
    explicit TwoTransponderRace(bool secondReads) : engine(race)
    {
        g_TicksPerSecond = 65536;
        race.m_backupIntervalSec = 1;
        for (int r = 0; r < kRacers; ++r) {
            TxAssignment assignment;
            assignment.m_txId = 1000 + r;
            assignment.m_backupTxId = 5000 + r;
            race.m_assignments.push_back(assignment);
        }
        race.SetFlagState(FlagState::Green);
        std::uint32_t seq = 0;
        for (int lap = 0; lap < kLaps; ++lap) {
            for (int r = 0; r < kRacers; ++r) {
                const std::int64_t ticks = (100 + lap * 60) * 65536LL + r * 19000;
                engine.TakeCrossing(DecoderPassing(++seq, 1000 + r, ticks));
                if (secondReads)
                    engine.TakeCrossing(DecoderPassing(++seq, 5000 + r, ticks + 3000));
            }
        }
    }
    CRaceData race;
    CRaceEngine engine;
};

double RescoreMs(CRaceData &race)
{
    const auto start = std::chrono::steady_clock::now();
    race.Rescore(false);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_RescoreWithBackupDuplicates(benchmark::State &state)
{
    static std::map<bool, std::unique_ptr<TwoTransponderRace>> races;
    for (const bool secondReads : {false, true})
        if (!races[secondReads])
            races[secondReads] = std::make_unique<TwoTransponderRace>(secondReads);
    CRaceData &plain = races[false]->race;
    CRaceData &doubled = races[true]->race;
    double plainMs = 0.0, doubledMs = 0.0;
    for (auto _ : state) {
        plainMs += RescoreMs(plain);
        doubledMs += RescoreMs(doubled);
    }
    state.counters["crossings"] = static_cast<double>(doubled.m_crossings.size());
    state.counters["plain_ms"] = plainMs / static_cast<double>(state.iterations());
    state.counters["doubled_ms"] = doubledMs / static_cast<double>(state.iterations());
    state.counters["times_plain"] = doubledMs / plainMs;
}
BENCHMARK(BM_RescoreWithBackupDuplicates)->Unit(benchmark::kMillisecond);

} // namespace
