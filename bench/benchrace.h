#pragma once

// A long race scored live for the benchmarks: every racer laps at his own pace with a little
// noise, through pre-start, green, a caution, a scored caution, a red flag and the finish,
// with a minimum lap time that filters a few early crossings. The last racers given as retired
// stop after ten laps.

#include "engine/options.h"
#include "engine/raceengine.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

// The field of the benchmarks: racer r carries transponder 1000 + r and car number r + 1.
inline void AddBenchField(CRaceData &race, int racers)
{
    for (int r = 0; r < racers; ++r) {
        TxAssignment assignment;
        assignment.m_txId = 1000 + r;
        assignment.m_carNo = std::to_string(r + 1);
        assignment.m_firstName = "First" + std::to_string(r);
        assignment.m_lastName = "Lastname" + std::to_string(r);
        assignment.m_misc = "Pro";
        race.m_assignments.push_back(assignment);
    }
}

inline void RunBenchRace(CRaceData &race, CRaceEngine &engine, int racers, int laps, int retired = 0)
{
    constexpr int kRetiredLaps = 10;
    g_TicksPerSecond = 65536;
    race.m_minLapSeconds = 20;
    race.m_backupIntervalSec = 1;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> noise(-1.5, 1.5);

    struct Passing
    {
        double seconds;
        std::int32_t tx;
    };
    std::vector<Passing> passings;
    AddBenchField(race, racers);
    for (int r = 0; r < racers; ++r) {
        double t = 100.0 + r * 0.05;
        const double pace = 60.0 + r * 0.02;
        const int ownLaps = r >= racers - retired ? std::min(laps, kRetiredLaps) : laps;
        for (int lap = 0; lap < ownLaps; ++lap) {
            passings.push_back({t, 1000 + r});
            t += pace + noise(random);
        }
    }
    std::sort(passings.begin(), passings.end(),
              [](const Passing &a, const Passing &b) { return a.seconds < b.seconds; });

    const double end = passings.back().seconds;
    const struct
    {
        double at;
        FlagState state;
    } phases[] = {{0.0, FlagState::PreStart},  {170.0, FlagState::Green},
                  {end * 0.3, FlagState::Caution}, {end * 0.32, FlagState::Green},
                  {end * 0.5, FlagState::CautionScore}, {end * 0.52, FlagState::Green},
                  {end * 0.7, FlagState::RedFlag}, {end * 0.71, FlagState::Green},
                  {end * 0.99, FlagState::Finish}};
    std::size_t phase = 0;
    std::uint32_t seq = 0;
    for (const Passing &passing : passings) {
        while (phase < std::size(phases) && phases[phase].at <= passing.seconds) {
            if (phases[phase].state == FlagState::Finish) {
                std::lock_guard lock(race.Mutex());
                race.m_crossings.push_back(MakeMarker(kFinishMarkerTx));
            }
            race.SetFlagState(phases[phase++].state);
        }
        CrossingRecord crossing;
        crossing.m_seq = ++seq;
        crossing.m_txId = passing.tx;
        crossing.m_time = static_cast<std::int64_t>(passing.seconds * g_TicksPerSecond);
        crossing.m_power = 100;
        crossing.m_hits = 100;
        engine.TakeCrossing(crossing);
    }
}

// The race of the program's benchmarks, scored at the first call (with its sizes) and kept.
inline CRaceData &ScoredBenchRace(int racers, int laps)
{
    static CRaceData race;
    static CRaceEngine engine(race);
    static const bool ready = (RunBenchRace(race, engine, racers, laps), true);
    (void)ready;
    return race;
}

// The benchmark race of 200 racers with about the crossings given, with its official results
// and its display list, as after STOP.
inline void RunFlaggedBenchRace(CRaceData &race, CRaceEngine &engine, int crossings, int retired = 0)
{
    constexpr int kRacers = 200;
    RunBenchRace(race, engine, kRacers, crossings / kRacers, retired);
    race.BuildOfficialList(false);
    race.BuildDisplayList(0);
    race.m_bExportXML = 1;
}

// That race scored at its first use and kept (one size at a time).
struct FlaggedBenchRace
{
    explicit FlaggedBenchRace(int crossings) : engine(race) { RunFlaggedBenchRace(race, engine, crossings); }

    CRaceData race;
    CRaceEngine engine;
};

// What a benchmark of several sizes keeps between its runs: the object of one size at a time,
// made for the size at its first use; the one of another size goes before it is made.
template<class Sized>
Sized &OfSize(int size)
{
    static std::unique_ptr<Sized> made;
    static int madeSize = 0;
    if (!made || madeSize != size) {
        made.reset();
        made = std::make_unique<Sized>(size);
        madeSize = size;
    }
    return *made;
}

inline FlaggedBenchRace &FlaggedBenchRaceOf(int crossings)
{
    return OfSize<FlaggedBenchRace>(crossings);
}
