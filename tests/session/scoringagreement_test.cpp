// Live scoring and the full rescore agree on every log the decoders can deliver. Each case is
// scored crossing by crossing through the hand-off of a session's engine, under the flags that
// the session's own flag commands set (with what they do to the log: the finish marker, and the
// partial laps of a caution or red flag re-tagged where the options say so) and with its Insert
// Lap, and then rescored twice: the standings and the log come out the same all three times.

#include "tests/session/sessionfixture.h"

#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// What live scoring and the rescore share: per racer in place order his laps, counted laps,
// total time, best, second best and slowest laps, lap-time sum and finish; per log entry the
// time its lap is timed from, its lap and its counted and deleted flags.
struct Outcome
{
    struct Racer
    {
        std::int32_t tx;
        std::uint32_t laps, countedLaps;
        std::int64_t total, best, secondBest, slowest, lapTimeSum;
        std::uint8_t finished;

        bool operator==(const Racer &) const = default;
    };
    struct Entry
    {
        std::int32_t tx;
        std::int64_t time, prevTime;
        std::uint32_t lap;
        std::uint8_t counted, deleted;

        bool operator==(const Entry &) const = default;
    };

    std::vector<Racer> standings;
    std::vector<Entry> log;
    bool operator==(const Outcome &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Outcome &o)
{
    out << "\n standings:";
    for (const Outcome::Racer &r : o.standings)
        out << "\n  tx " << r.tx << " laps " << r.laps << " counted " << r.countedLaps << " total "
            << r.total << " best " << r.best << " second " << r.secondBest << " slowest "
            << r.slowest << " sum " << r.lapTimeSum << " fin " << int(r.finished);
    out << "\n log:";
    for (const Outcome::Entry &e : o.log)
        out << "\n  tx " << e.tx << " at " << e.time << " from " << e.prevTime << " lap " << e.lap << " counted "
            << int(e.counted) << " deleted " << int(e.deleted);
    return out;
}

class Agreement;
struct Case
{
    const char *name;
    std::function<void(Agreement &)> run;
};

void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.name;
}

// Whether CAUTION and RED FLAG re-tag the partial laps before them (AutoCaution and
// AutoDeleteRestart): re-tagged, the log is rescored at the key; as scored, the crossings keep
// the flags they were scored under live.
struct Retagging
{
    const char *name;
    std::uint32_t on;
};
const Retagging kRetagging[] = {{"Retagged", 1}, {"AsScored", 0}};

void PrintTo(const Retagging &r, std::ostream *out)
{
    *out << r.name;
}

class Agreement : public SessionFixture, public ::testing::WithParamInterface<std::tuple<Case, Retagging>>
{
public:
    using SessionFixture::Commands;
    using SessionFixture::Cross;
    using SessionFixture::Race;
    using SessionFixture::Run;

    // The racer's backup transponder, in the list the Assign page holds, which a new session
    // takes its assignments from.
    void Assign(std::int32_t tx, std::int32_t backup)
    {
        TxAssignment assignment;
        assignment.m_txId = tx;
        assignment.m_backupTxId = backup;
        std::lock_guard lock(Race().Mutex());
        Race().m_savedAssignments.push_back(assignment);
    }
    // Insert Lap on the all-crossings pane's row that the decoder time falls before.
    void InsertLap(double seconds)
    {
        int row = 1;
        {
            std::lock_guard lock(Race().Mutex());
            for (const CrossingRecord &entry : Race().m_crossings)
                row += entry.m_time <= Ticks(seconds);
        }
        Commands().InsertLap(row);
    }
    // Racers crossing in turn, one lap apart.
    void Laps(double from, int laps, std::initializer_list<std::int32_t> racers, double lapTime = 60)
    {
        for (int lap = 0; lap < laps; ++lap) {
            double at = from + lap * lapTime;
            for (std::int32_t tx : racers)
                Cross(tx, at += 1.25 + tx * 0.01);
        }
    }
    // A passing numbered as the newest logged one, as a decoder whose sequence numbers wrap
    // around numbers it.
    void CrossNumberedAsTheNewest(std::int32_t tx, double seconds)
    {
        CrossingRecord crossing = Passing(tx, seconds);
        {
            std::lock_guard lock(Race().Mutex());
            crossing.m_seq = Race().m_crossings.back().m_seq;
        }
        Engine().TakeCrossing(crossing);
    }
    // The racer's nth logged passing (from 0) delivered once more, as a decoder re-sends a
    // stored crossing.
    void Resend(std::int32_t tx, int nth)
    {
        std::optional<CrossingRecord> again;
        {
            std::lock_guard lock(Race().Mutex());
            for (const CrossingRecord &entry : Race().m_crossings) {
                if (entry.m_txId == tx && nth-- == 0) {
                    again = Passing(tx, 0);
                    again->m_time = entry.m_time;
                    again->m_seq = entry.m_seq;
                    break;
                }
            }
        }
        if (again)
            Engine().TakeCrossing(*again);
        else
            ADD_FAILURE() << "no such crossing of " << tx;
    }

    Outcome Capture()
    {
        CRaceData &race = Race();
        std::lock_guard lock(race.Mutex());
        Outcome outcome;
        for (const RacerRecord &r : race.m_racers)
            outcome.standings.push_back({r.m_txId, r.m_laps, r.m_countedLaps,
                                         r.m_totalTime, r.m_bestLap,
                                         r.m_secondBestLap, r.m_slowestLap, r.m_lapTimeSum,
                                         r.m_bFinished});
        for (const CrossingRecord &c : race.m_crossings)
            outcome.log.push_back({c.m_txId, c.m_time, c.m_prevTime, c.m_lap, c.m_bCounted, c.m_bDeleted});
        return outcome;
    }
};

TEST_P(Agreement, LiveScoringAndRescoreAgree)
{
    const auto &[race, retagging] = GetParam();
    Option::AutoCaution.Set(retagging.on);
    Option::AutoDeleteRestart.Set(retagging.on);
    race.run(*this);
    const Outcome live = Capture();
    ASSERT_FALSE(live.standings.empty());
    // Every crossing is timed from one of its racer's own, never from the clock's zero.
    for (const Outcome::Entry &entry : live.log) {
        if (entry.tx != kCounterMarkerTx && entry.tx != kFinishMarkerTx) {
            EXPECT_GT(entry.prevTime, 0) << "tx " << entry.tx << " at " << entry.time;
        }
    }
    Race().Rescore(false);
    const Outcome rescored = Capture();
    EXPECT_EQ(rescored, live);
    Race().Rescore(false);
    EXPECT_EQ(Capture(), rescored);
}

const Case kCases[] = {
    {"Green", [](Agreement &a) {
         a.Run(SessionCommand::Start);
         a.Laps(0, 4, {1, 2, 3});
     }},
    {"PreStartThenGreen", [](Agreement &a) {
         a.Run(SessionCommand::PreStart);
         a.Laps(0, 2, {1, 2, 3});
         a.Run(SessionCommand::Start);
         a.Laps(130, 3, {2, 1, 3});
     }},
    {"CautionDuringThePreStart", [](Agreement &a) {
         a.Run(SessionCommand::PreStart);
         a.Laps(0, 1, {1, 2});
         a.Run(SessionCommand::Caution);
         a.Laps(60, 1, {1, 2});
         a.Run(SessionCommand::Start);
         a.Laps(130, 3, {1, 2});
     }},
    {"Caution", [](Agreement &a) {
         a.Run(SessionCommand::Start);
         a.Laps(0, 3, {1, 2, 3});
         a.Run(SessionCommand::Caution);
         a.Laps(200, 2, {1, 2, 3}, 70);
         a.Run(SessionCommand::Start);
         a.Laps(350, 3, {1, 2, 3});
     }},
    {"CautionScore", [](Agreement &a) {
         a.Run(SessionCommand::Start);
         a.Laps(0, 3, {1, 2, 3});
         a.Run(SessionCommand::CautionScore);
         a.Laps(200, 2, {2, 1, 3}, 65);
         a.Run(SessionCommand::Start);
         a.Laps(350, 2, {2, 1, 3});
     }},
    {"CautionThenCautionScore", [](Agreement &a) {
         a.Run(SessionCommand::Start);
         a.Laps(0, 2, {1, 2});
         a.Run(SessionCommand::Caution);
         a.Laps(140, 1, {1, 2}, 70);
         a.Run(SessionCommand::CautionScore);
         a.Laps(220, 1, {1, 2}, 70);
         a.Run(SessionCommand::Start);
         a.Laps(300, 2, {1, 2});
     }},
    {"RedFlagAndRestart", [](Agreement &a) {
         a.Run(SessionCommand::Start);
         a.Laps(0, 3, {1, 2, 3});
         a.Run(SessionCommand::RedFlag);
         a.Laps(200, 1, {1, 2, 3});
         a.Run(SessionCommand::Start);
         a.Laps(600, 3, {1, 2, 3});
     }},
    {"RedFlagCountingRestartLaps", [](Agreement &a) {
         Option::CountRestart.Set(1);
         a.Run(SessionCommand::Start);
         a.Laps(0, 2, {1, 2});
         a.Run(SessionCommand::RedFlag);
         a.Laps(140, 2, {1, 2, 3});
         a.Run(SessionCommand::Start);
         a.Laps(400, 2, {1, 2});
     }},
    {"RedFlagCaughtALappedRacer", [](Agreement &a) {
         a.Run(SessionCommand::Start);
         a.Laps(0, 3, {1, 2});
         a.Laps(0, 1, {3}, 200);
         a.Run(SessionCommand::RedFlag);
         a.Laps(300, 1, {1, 2, 3});
         a.Run(SessionCommand::Start);
         a.Laps(600, 1, {1, 2});
         a.Laps(660, 1, {1, 2});
         a.Laps(700, 1, {3});
     }},
    {"Finish", [](Agreement &a) {
         a.Run(SessionCommand::Start);
         a.Laps(0, 3, {1, 2, 3});
         a.Run(SessionCommand::Finish);
         a.Laps(200, 2, {2, 1, 3});
         a.Cross(4, 330);
     }},
    {"CounterMarker", [](Agreement &a) {
         a.Run(SessionCommand::Start);
         a.Laps(0, 2, {1, 2});
         a.InsertLap(100);
         a.Laps(120, 3, {1, 2});
         Option::MinTime.Set(30);
         a.Cross(1, 250);
     }},
    {"BackupTransponders", [](Agreement &a) {
         a.Assign(1, 11);
         a.Assign(2, 12);
         a.Run(SessionCommand::Start);
         a.Cross(11, 1);
         a.Cross(1, 1.2);
         a.Cross(2, 2);
         a.Cross(1, 61);
         a.Cross(11, 61.3);
         a.Cross(12, 62);
         a.Cross(12, 122);
         a.Cross(2, 122.5);
         a.Cross(1, 121);
         a.Cross(12, 2.4); // racer 2's start read from his backup, arriving last
     }},
    {"MinimumTimeAndPower", [](Agreement &a) {
         Option::MinTime.Set(20);
         Option::MinPower.Set(20); // a power byte of 40
         a.Run(SessionCommand::Start);
         a.Cross(3, 0.5, 30);
         a.Laps(1, 2, {1, 2});
         a.Cross(1, 70);
         a.Cross(2, 130, 30);
         a.Cross(3, 131);
         a.Laps(180, 2, {1, 2, 3});
     }},
    {"CrossingsArrivingLate", [](Agreement &a) {
         a.Run(SessionCommand::Start);
         a.Laps(0, 2, {1, 2, 3});
         // Racer 3's next two crossings reach the engine only after his third one.
         a.Laps(130, 3, {1, 2});
         a.Cross(3, 250);
         a.Cross(3, 123.5);
         a.Cross(3, 183.5);
         a.Laps(300, 1, {1, 2, 3});
     }},
    {"RecoveredCrossingsUnderFlags", [](Agreement &a) {
         a.Run(SessionCommand::Start);
         a.Laps(0, 2, {1, 2});
         a.Run(SessionCommand::Caution);
         a.Laps(130, 1, {1, 2}, 70);
         a.Run(SessionCommand::Start);
         a.Laps(210, 2, {1, 2});
         // Racer 1's crossings of the caution lap and the lap after it come back late.
         a.Cross(1, 131);
         a.Cross(1, 212);
         a.Run(SessionCommand::RedFlag);
         a.Laps(400, 1, {2});
         a.Cross(1, 60);
     }},
    {"LateAcrossAFlagChange", [](Agreement &a) {
         a.Run(SessionCommand::Start);
         a.Laps(0, 2, {1, 2, 3});
         a.Run(SessionCommand::Caution);
         a.Laps(130, 1, {1, 2}, 70);
         a.Run(SessionCommand::Start);
         a.Laps(210, 1, {1, 2});
         a.Cross(3, 125); // made before the caution
         a.Laps(280, 1, {1, 2, 3});
     }},
    {"LateAfterARestart", [](Agreement &a) {
         a.Run(SessionCommand::Start);
         a.Laps(0, 2, {1, 2, 3});
         a.Run(SessionCommand::RedFlag);
         a.Laps(130, 1, {1, 2, 3});
         a.Run(SessionCommand::Start);
         a.Laps(400, 3, {1, 2});
         a.Cross(3, 402); // his first crossing after the restart, after the leader's laps
         a.Laps(590, 1, {1, 2, 3});
     }},
    {"PackDeliveredOutOfOrder", [](Agreement &a) {
         a.Run(SessionCommand::Start);
         for (double at : {10.0, 70.0, 130.0, 190.0}) {
             a.Cross(2, at + 0.01);
             a.Cross(1, at);
             a.Cross(3, at + 0.5);
             a.Cross(4, at + 0.3);
         }
     }},
    {"FarFutureReading", [](Agreement &a) {
         a.Run(SessionCommand::Start);
         a.Laps(0, 1, {1, 2});
         a.Cross(99, 90000); // a reading from a garbled record
         a.Laps(60, 2, {1, 2});
         a.Run(SessionCommand::Caution);
         a.Laps(200, 1, {1, 2});
         a.Run(SessionCommand::Start);
         a.Laps(280, 2, {1, 2});
     }},
    {"LateBeforeTheRaceStart", [](Agreement &a) {
         a.Run(SessionCommand::Start);
         a.Laps(10, 2, {1, 2});
         a.Cross(3, 5);
         a.Laps(130, 1, {1, 2, 3});
     }},
    {"SequenceNumberUsedAgain", [](Agreement &a) {
         a.Run(SessionCommand::Start);
         a.Laps(0, 1, {1, 2});
         a.Laps(60, 2, {1});
         a.CrossNumberedAsTheNewest(2, 62.5);
         a.Laps(180, 1, {1, 2});
     }},
    {"PassingsSentAgain", [](Agreement &a) {
         a.Run(SessionCommand::Start);
         a.Laps(0, 3, {1, 2});
         a.Resend(1, 1);
         a.Resend(2, 2);
         a.Laps(200, 1, {1, 2});
     }},
    {"TwoCarsInOneTick", [](Agreement &a) {
         a.Run(SessionCommand::Start);
         for (double at : {10.0, 70.0, 130.0, 190.0}) {
             a.Cross(2, at);
             a.Cross(1, at);
         }
         a.Cross(3, 70);
     }},
    // The crossings that the demo source sent while Qualify View was switched on and off
    // during its race: racer 1's qualifying laps ran ahead of the race clock, and the race
    // crossings after them were older than those.
    {"QualifyViewSwitchedDuringTheDemoRace", [](Agreement &a) {
         a.Run(SessionCommand::Start);
         a.Laps(0, 3, {1, 2, 3}, 6);
         a.Commands().ShowQualifying(true);
         for (double at : {18.0, 23.2, 38.7, 51.1})
             a.Cross(1, at);
         a.Commands().ShowQualifying(false);
         a.Laps(24, 3, {1, 2, 3}, 6);
     }},
};

INSTANTIATE_TEST_SUITE_P(Logs, Agreement,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::ValuesIn(kRetagging)),
                         [](const ::testing::TestParamInfo<std::tuple<Case, Retagging>> &info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

} // namespace
