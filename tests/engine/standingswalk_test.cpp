// The short cuts of scoring against the walks they replace, on random races with every flag,
// counter markers, a finish flag, lap adjustments, late and repeated crossings and manual
// edits of the log:
//   - the rescore finds a racer's new place from his own place; the walk from the head of the
//     standings must give the same standings and the same log;
//   - live scoring answers its two history scans (a caution since the racer's last crossing,
//     the first crossing after a restart) from the log's index; the walks back through the log
//     must give the same answers at every hand-off, also after the log was changed behind the
//     index's back;
//   - live scoring keeps the qualifying order by moving the racer it scored; the order built
//     from the standings (a stable sort by best lap) must be the same after every hand-off and
//     every edit.
// The benchmark race of 100 000 crossings is rescored both ways too.

#include "bench/benchrace.h"
#include "tests/engine/racefixture.h"

#include <algorithm>
#include <mutex>
#include <random>
#include <tuple>
#include <vector>

namespace {

// The walks back from the newest entry as live scoring made them before the index.
bool CautionWalk(const CRaceData &race, std::int32_t tx)
{
    for (auto entry = race.m_crossings.rbegin(); entry != race.m_crossings.rend(); ++entry) {
        if (entry->m_bCaution)
            return true;
        if (entry->m_bCautionScore && race.m_raceToYellow != 0)
            return true;
        if (entry->m_txId == tx)
            return false;
    }
    return false;
}

bool RestartWalk(const CRaceData &race, std::int32_t tx)
{
    int leaderLaps = 0;
    for (auto entry = race.m_crossings.rbegin(); entry != race.m_crossings.rend(); ++entry) {
        if (entry->m_txId == tx) {
            if (!entry->m_bRestart)
                return false;
            return leaderLaps <= (entry->m_bManual ? 0 : 1);
        }
        if (!entry->m_bRestart && race.IsLapLeaderCrossing(*entry) && ++leaderLaps > 1)
            return false;
    }
    return false;
}

auto RacerFields(const RacerRecord &r)
{
    return std::make_tuple(r.m_txId, r.m_carNo, r.m_laps, r.m_adjust, r.m_countedLaps, r.m_bestLapNo,
                           r.m_validCrossings, r.m_crossingCount, r.m_lapTimeSum, r.m_totalTime,
                           r.m_lastCountedTime, r.m_firstCountedTime, r.m_lastRawTime, r.m_bestLap,
                           r.m_secondBestLap, r.m_slowestLap, r.m_elapsedSum, r.m_bFinished);
}

auto EntryFields(const CrossingRecord &c)
{
    return std::make_tuple(c.m_txId, c.m_time, c.m_power, c.m_bForceCount, c.m_bPreStart, c.m_bCaution,
                           c.m_bCautionScore, c.m_bRestart, c.m_bMinTimeOk, c.m_bMinPowerOk,
                           c.m_bDeleted, c.m_bManual, c.m_bCounted, c.m_prevTime, c.m_lap,
                           c.m_markerOffset, c.m_bNewLeader, c.m_bBackupDup, c.m_seq);
}

// The qualifying order as it is built from the standings: the racers with laps, sorted by best
// lap without moving racers of the same best lap out of their order of the standings.
std::vector<RacerRecord> BuiltQualifyingOrder(const CRaceData &race)
{
    std::vector<RacerRecord> order;
    for (const RacerRecord &racer : race.m_racers)
        if (racer.m_laps != 0)
            order.push_back(racer);
    std::stable_sort(order.begin(), order.end(),
                     [](const RacerRecord &a, const RacerRecord &b) { return CompareBestLap(a, b) < 0; });
    return order;
}

bool KeptAsBuilt(const CRaceData &race)
{
    const std::vector<RacerRecord> built = BuiltQualifyingOrder(race);
    if (built.size() != race.m_sortedRacers.GetSize())
        return false;
    for (std::size_t i = 0; i < built.size(); ++i)
        if (RacerFields(built[i]) != RacerFields(race.m_sortedRacers[i]))
            return false;
    return true;
}

// The same standings and the same log, field by field.
void ExpectSameScoring(const CRaceData &a, const CRaceData &b)
{
    ASSERT_EQ(a.m_racers.GetCount(), b.m_racers.GetCount());
    for (std::size_t i = 0; i < a.m_racers.GetCount(); ++i)
        ASSERT_EQ(RacerFields(a.m_racers[i]), RacerFields(b.m_racers[i])) << "place " << i + 1;
    ASSERT_EQ(a.m_crossings.size(), b.m_crossings.size());
    for (std::size_t i = 0; i < a.m_crossings.size(); ++i)
        ASSERT_EQ(EntryFields(a.m_crossings[i]), EntryFields(b.m_crossings[i])) << "entry " << i;
}

// A race made from the seed alone, so that two made from one seed are the same race. Along
// the way the history scans are checked against the walks.
class RandomRace
{
public:
    RandomRace(unsigned seed, bool fromOwnPlace)
        : m_engine(m_race), m_random(seed), m_outOfTimeOrder(seed % 2 == 1)
    {
        m_race.m_rescorePlacesFromOwnPlace = fromOwnPlace;
        m_race.m_backupIntervalSec = 1;
        m_race.m_minLapSeconds = Pick(0, 2) == 0 ? 0 : 5;
        m_race.m_minPower = static_cast<std::uint8_t>(Pick(0, 1) ? 0 : 40);
        m_race.m_raceToYellow = static_cast<std::uint32_t>(Pick(0, 2) == 0);
        m_race.m_bCountRestart = static_cast<std::uint8_t>(Pick(0, 2) == 0);
        m_race.m_bCountFirstCrossOnGreen = static_cast<std::uint8_t>(Pick(0, 3) == 0);
        m_racers = Pick(2, 25);
        for (int r = 0; r < m_racers; ++r) {
            TxAssignment assignment;
            assignment.m_txId = 1000 + r;
            assignment.m_backupTxId = Pick(0, 4) == 0 ? 5000 + r : 0;
            assignment.m_carNo = std::to_string(r + 1);
            m_race.m_assignments.push_back(assignment);
        }
    }

    CRaceData &Race() { return m_race; }
    int Mismatches() const { return m_mismatches; }
    // Hand-offs and edits after which the qualifying order kept differed from the one built.
    int OrderMismatches() const { return m_orderMismatches; }

    void Run(int crossings)
    {
        m_race.SetFlagState(FlagState::PreStart);
        double now = 10.0;
        for (int i = 0; i < crossings; ++i) {
            now += Pick(0, 3000) / 1000.0;
            MaybeChangeSomething(now);
            CheckQualifyingOrder();
            if (m_race.m_rescorePlacesFromOwnPlace)
                CheckScans();
            CrossingRecord crossing;
            crossing.m_seq = ++m_seq;
            crossing.m_txId = Pick(0, 9) == 0 ? 5000 + Pick(0, m_racers - 1) : 1000 + Pick(0, m_racers - 1);
            // Now and then a passing made a while ago (a stored one fetched back), or one sent again.
            const double late = Pick(0, 14) == 0 ? Pick(1, 90) : 0.0;
            crossing.m_time = std::llround((now - late) * g_TicksPerSecond);
            crossing.m_power = Pick(20, 120);
            crossing.m_hits = 50;
            if (Pick(0, 40) == 0 && !m_taken.empty())
                crossing = m_taken[static_cast<std::size_t>(Pick(0, static_cast<int>(m_taken.size()) - 1))];
            m_taken.push_back(crossing);
            m_engine.TakeCrossing(crossing);
            CheckQualifyingOrder();
        }
        CheckScans();
    }

private:
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

    void MaybeChangeSomething(double now)
    {
        switch (Pick(0, 60)) {
        case 0: m_race.SetFlagState(FlagState::Green); break;
        case 1: m_race.SetFlagState(FlagState::Caution); break;
        case 2: m_race.SetFlagState(FlagState::CautionScore); break;
        case 3: m_race.SetFlagState(FlagState::RedFlag); break;
        case 4:
            if (Pick(0, 5) == 0) {
                std::lock_guard lock(m_race.Mutex());
                m_race.m_crossings.push_back(MakeMarker(kFinishMarkerTx));
                m_race.SetFlagState(FlagState::Finish);
            }
            break;
        case 5: {
            // A counter marker inserted by hand somewhere in the log, then the rescore.
            std::lock_guard lock(m_race.Mutex());
            const auto at = static_cast<std::ptrdiff_t>(Pick(0, static_cast<int>(m_race.m_crossings.size())));
            m_race.m_crossings.insert(m_race.m_crossings.begin() + at, MakeMarker(kCounterMarkerTx));
            m_race.Rescore(false);
            break;
        }
        case 6: {
            // A counter marker at the end without a rescore: the index learns of it when asked.
            std::lock_guard lock(m_race.Mutex());
            m_race.m_crossings.push_back(MakeMarker(kCounterMarkerTx, std::llround(now * g_TicksPerSecond)));
            break;
        }
        case 7: {
            const std::int32_t tx = 1000 + Pick(0, m_racers - 1);
            {
                std::lock_guard lock(m_race.Mutex());
                const POSITION position = m_race.m_racers.FindPosition(tx);
                if (!position)
                    break;
                m_race.m_racers.At(position).m_adjust = Pick(-3, 3);
            }
            m_engine.ResortRacer(tx);
            break;
        }
        case 8: {
            // An entry of the past re-tagged, deleted or force-counted, then the rescore.
            std::lock_guard lock(m_race.Mutex());
            if (m_race.m_crossings.empty())
                break;
            CrossingRecord &entry =
                m_race.m_crossings[static_cast<std::size_t>(Pick(0, static_cast<int>(m_race.m_crossings.size()) - 1))];
            switch (Pick(0, 3)) {
            case 0: entry.m_bCaution = !entry.m_bCaution; break;
            case 1: entry.m_bRestart = !entry.m_bRestart; break;
            case 2: entry.m_bDeleted = !entry.m_bDeleted; break;
            default: entry.m_bForceCount = 1; break;
            }
            m_race.Rescore(false);
            break;
        }
        case 9: {
            // A manual crossing put in among the entries of the last minute, then the rescore.
            std::lock_guard lock(m_race.Mutex());
            CrossingRecord manual;
            manual.m_txId = 1000 + Pick(0, m_racers - 1);
            manual.m_time = std::llround((now - Pick(0, 60)) * g_TicksPerSecond);
            manual.m_bManual = 1;
            manual.m_power = 255;
            manual.m_hits = 255;
            auto at = m_race.m_crossings.end();
            while (at != m_race.m_crossings.begin() && (at - 1)->m_time > manual.m_time)
                --at;
            m_race.m_crossings.insert(at, manual);
            m_race.Rescore(false);
            break;
        }
        case 10: {
            // A crossing put into the log out of time order (a results file written by hand).
            // Such a log is rescored with the walk from the head, so half the races keep their
            // log in time order, for the short cut to be used to the end.
            if (!m_outOfTimeOrder)
                break;
            std::lock_guard lock(m_race.Mutex());
            CrossingRecord entry;
            entry.m_txId = 1000 + Pick(0, m_racers - 1);
            entry.m_time = std::llround((now - Pick(0, 200)) * g_TicksPerSecond);
            entry.m_power = 100;
            entry.m_hits = 100;
            const auto at = static_cast<std::ptrdiff_t>(Pick(0, static_cast<int>(m_race.m_crossings.size())));
            m_race.m_crossings.insert(m_race.m_crossings.begin() + at, entry);
            m_race.Rescore(false);
            break;
        }
        case 11: g_FreezePlaceScoredCaution = static_cast<std::uint32_t>(Pick(0, 1)); break;
        default: break;
        }
    }

    void CheckScans()
    {
        std::lock_guard lock(m_race.Mutex());
        for (int r = -1; r <= m_racers; ++r) {
            const std::int32_t tx = 1000 + r;
            if (m_race.CautionSinceLastCrossing(tx) != CautionWalk(m_race, tx))
                ++m_mismatches;
            if (m_race.IsFirstAfterRestart(tx) != RestartWalk(m_race, tx))
                ++m_mismatches;
        }
    }

    void CheckQualifyingOrder()
    {
        std::lock_guard lock(m_race.Mutex());
        if (!KeptAsBuilt(m_race))
            ++m_orderMismatches;
    }

    CRaceData m_race;
    CRaceEngine m_engine;
    std::mt19937 m_random;
    const bool m_outOfTimeOrder;
    int m_racers = 0;
    std::uint32_t m_seq = 0;
    std::vector<CrossingRecord> m_taken;
    int m_mismatches = 0;
    int m_orderMismatches = 0;
};

class StandingsWalk : public RaceFixture
{
};

TEST_F(StandingsWalk, FromOwnPlaceGivesTheStandingsOfTheWalkFromTheHead)
{
    for (unsigned seed = 1; seed <= 150; ++seed) {
        SCOPED_TRACE(seed);
        RandomRace fromOwnPlace(seed, true), fromHead(seed, false);
        fromOwnPlace.Run(400);
        fromHead.Run(400);
        ASSERT_EQ(fromOwnPlace.Mismatches(), 0) << "the history scans differ from the walks";
        ASSERT_EQ(fromOwnPlace.OrderMismatches(), 0) << "the qualifying order kept differs from the one built";
        ASSERT_EQ(fromHead.OrderMismatches(), 0) << "the qualifying order kept differs from the one built";
        for (int pass = 0; pass < 2; ++pass) {
            fromOwnPlace.Race().Rescore(false);
            fromHead.Race().Rescore(false);
            ASSERT_NO_FATAL_FAILURE(ExpectSameScoring(fromOwnPlace.Race(), fromHead.Race()));
        }
    }
}

TEST_F(StandingsWalk, TheBenchmarkRaceOfAHundredThousandCrossingsRescoresAsTheWalkFromTheHead)
{
    CRaceData fromOwnPlace, fromHead;
    CRaceEngine ownEngine(fromOwnPlace), headEngine(fromHead);
    fromHead.m_rescorePlacesFromOwnPlace = false;
    RunBenchRace(fromOwnPlace, ownEngine, 200, 500);
    RunBenchRace(fromHead, headEngine, 200, 500);
    g_TicksPerSecond = kTicks;
    ASSERT_EQ(fromOwnPlace.m_crossings.size(), 100001u);
    fromOwnPlace.Rescore(false);
    fromHead.Rescore(false);
    ExpectSameScoring(fromOwnPlace, fromHead);
}

} // namespace
