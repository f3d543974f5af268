// One race whatever the order its crossings come in, and whatever its files: small random races
// with backup transponders and, in the flagged ones, the flag keys (CAUTION, CAUTION - SCORE
// racing to the yellow or not, RED FLAG, START back to green, FINISH), handed off through the
// live path in time order, in blocks that come after the block behind them (live crossings
// first, then the stored ones a read-back fetches), and with passings sent twice. A key is
// pressed at a point of the hand-off; its moment is the newest crossing handed off by then, so
// the same race in order has it right after the crossings up to that moment. Each order must
// leave the standings, the racers' marks and the log of the race in order, and a rescore must
// change none. The race in order then goes through its results file and its recovery file,
// and is killed half way and recovered from its recovery file with the rest handed off after:
// the same race each time, and again once the backup window is widened, for which the files
// must keep the transponder each crossing was read by.

#include "engine/options.h"
#include "engine/raceengine.h"
#include "engine/resultsfiles.h"
#include "tests/engine/decoderpassing.h"
#include "tests/engine/fakeresultspage.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t kTicks = 65536;

// A crossing handed off, or a flag key pressed.
struct Step
{
    std::optional<FlagKey> key;
    CrossingRecord crossing;
};

struct Race
{
    std::vector<CrossingRecord> crossings; // in time order, numbered so
    std::vector<TxAssignment> assignments;
    bool flagged = false;
    std::uint32_t raceToYellow = 0;
    std::uint8_t countRestart = 0;
    std::uint8_t countFirstCrossOnGreen = 0;
};

// Four racers, two of them on a backup transponder as well, each lapping in 20 to 40 s; a
// backup read comes within the second of the primary one, in place of it, or on its own, so
// that the backup window has passings of both reads and of one.
Race RandomRace(unsigned seed, bool flagged)
{
    std::mt19937 random(seed);
    Race race;
    race.flagged = flagged;
    if (flagged) {
        race.raceToYellow = random() % 2;
        race.countRestart = random() % 2;
        race.countFirstCrossOnGreen = random() % 2;
    }
    std::vector<std::pair<std::int64_t, std::int32_t>> reads;
    for (std::int32_t racer = 1; racer <= 4; ++racer) {
        TxAssignment assignment;
        assignment.m_txId = 100 + racer;
        assignment.m_backupTxId = racer <= 2 ? 200 + racer : 0;
        race.assignments.push_back(assignment);
        std::int64_t time = kTicks * 5 + static_cast<std::int64_t>(random() % (3 * kTicks));
        for (int lap = 0; lap < 6; ++lap) {
            const unsigned kind = assignment.m_backupTxId ? random() % 4 : 0;
            if (kind != 2)
                reads.emplace_back(time, assignment.m_txId);
            if (kind != 0)
                reads.emplace_back(time + static_cast<std::int64_t>(random() % kTicks), assignment.m_backupTxId);
            time += 20 * kTicks + static_cast<std::int64_t>(random() % (20 * kTicks));
        }
    }
    std::sort(reads.begin(), reads.end());
    for (const auto &[time, tx] : reads)
        race.crossings.push_back(DecoderPassing(static_cast<std::uint32_t>(race.crossings.size() + 1), tx, time));
    return race;
}

std::vector<Step> Crossings(const std::vector<CrossingRecord> &crossings)
{
    std::vector<Step> steps;
    for (const CrossingRecord &crossing : crossings)
        steps.push_back({std::nullopt, crossing});
    return steps;
}

// Keys pressed among the hand-off of a flagged race: one after a crossing now and then, the
// finish among the last of them and no key after it (START after the finish takes the finish
// back, which is the session's to do).
std::vector<Step> WithKeys(const Race &race, const std::vector<CrossingRecord> &order, unsigned seed)
{
    std::vector<Step> steps;
    if (!race.flagged)
        return Crossings(order);
    std::mt19937 random(seed);
    const FlagKey keys[] = {FlagKey::Caution, FlagKey::CautionScore, FlagKey::CautionScore, FlagKey::RedFlag,
                            FlagKey::Green};
    for (std::size_t i = 0; i < order.size(); ++i) {
        steps.push_back({std::nullopt, order[i]});
        const bool finished = i + 6 >= order.size();
        if (random() % 5 == 0 && !finished)
            steps.push_back({keys[random() % std::size(keys)], {}});
        if (i + 6 == order.size())
            steps.push_back({FlagKey::Finish, {}});
    }
    return steps;
}

// The same crossings, each once, in time order, and every key after the crossings up to its
// moment: the newest crossing handed off before it.
std::vector<Step> InOrder(const std::vector<Step> &steps)
{
    std::vector<CrossingRecord> crossings;
    std::vector<std::pair<std::int64_t, FlagKey>> keys;
    std::int64_t newest = FlagTimeline::kBeforeAnyCrossing;
    for (const Step &step : steps) {
        if (step.key) {
            keys.emplace_back(newest, *step.key);
            continue;
        }
        newest = std::max(newest, step.crossing.m_time);
        const bool again = std::any_of(crossings.begin(), crossings.end(), [&](const CrossingRecord &c) {
            return c.m_seq == step.crossing.m_seq;
        });
        if (!again)
            crossings.push_back(step.crossing);
    }
    std::stable_sort(crossings.begin(), crossings.end(),
                     [](const CrossingRecord &a, const CrossingRecord &b) { return a.m_time < b.m_time; });
    std::vector<Step> ordered;
    auto key = keys.begin();
    for (const CrossingRecord &crossing : crossings) {
        for (; key != keys.end() && key->first < crossing.m_time; ++key)
            ordered.push_back({key->second, {}});
        ordered.push_back({std::nullopt, crossing});
    }
    for (; key != keys.end(); ++key)
        ordered.push_back({key->second, {}});
    return ordered;
}

// The standings with the racers' marks, and the log, as figures and text.
std::string Describe(CRaceData &race)
{
    std::lock_guard lock(race.Mutex());
    std::ostringstream text;
    for (std::size_t i = 0; i < race.m_racers.GetCount(); ++i) {
        const RacerRecord &racer = race.m_racers[i];
        text << "P" << i + 1 << " tx=" << racer.m_txId << " laps=" << racer.m_laps
             << " best=" << racer.m_bestLap << " total=" << racer.m_totalTime << " fin=" << int(racer.m_bFinished)
             << " yellow=" << int(racer.m_bRaceToYellowSeen) << " mark=" << int(racer.m_bCountedSinceLeaderLap)
             << "\n";
    }
    for (const CrossingRecord &entry : race.m_crossings)
        text << "C tx=" << entry.m_txId << " t=" << entry.m_time << " lap=" << entry.m_lap
             << " counted=" << int(entry.m_bCounted) << " flags=" << DescribeCrossingFlags(entry) << "\n";
    return text.str();
}

class CrossingOrder : public ::testing::TestWithParam<std::tuple<bool, unsigned>>
{
protected:
    void SetUp() override
    {
        m_savedTicks = g_TicksPerSecond;
        m_savedFreeze = g_FreezePlaceScoredCaution;
        m_savedWorkingDir = g_WorkingDir;
        g_TicksPerSecond = kTicks;
        // Frozen places under the race to the yellow are live scoring's alone: a rescore places
        // every counted lap.
        g_FreezePlaceScoredCaution = 0;
        g_WorkingDir = m_dir.Path();
        m_race = RandomRace(Seed(), Flagged());
    }
    void TearDown() override
    {
        g_TicksPerSecond = m_savedTicks;
        g_FreezePlaceScoredCaution = m_savedFreeze;
        g_WorkingDir = m_savedWorkingDir;
    }

    bool Flagged() const { return std::get<0>(GetParam()); }
    unsigned Seed() const { return std::get<1>(GetParam()); }

    // A session timed with the race's options, green, and its assignments (as the assignment
    // list in hand gives them).
    struct Session
    {
        explicit Session(const Race &race)
        {
            data.m_backupIntervalSec = 1;
            data.m_raceToYellow = race.raceToYellow;
            data.m_bCountRestart = race.countRestart;
            data.m_bCountFirstCrossOnGreen = race.countFirstCrossOnGreen;
            TakeAssignments(race);
            data.SetFlagState(FlagState::Green);
        }
        void TakeAssignments(const Race &race)
        {
            std::lock_guard lock(data.Mutex());
            data.m_assignments.clear();
            for (const TxAssignment &assignment : race.assignments)
                data.m_assignments.push_back(assignment);
        }
        void Take(const std::vector<Step> &steps, std::size_t from = 0, std::size_t to = ~std::size_t(0))
        {
            for (std::size_t i = from; i < std::min(to, steps.size()); ++i) {
                if (!steps[i].key)
                    engine.TakeCrossing(steps[i].crossing);
                else if (*steps[i].key == FlagKey::Finish)
                    data.PutFinishMarker();
                else
                    data.TakeFlagKey(*steps[i].key);
            }
        }
        void Widen()
        {
            data.m_backupIntervalSec = 3;
            data.Rescore(false);
        }

        CRaceData data;
        CRaceEngine engine{data};
        FakeResultsPage page{&data};
        CResultsFiles files{page, data};
    };

    // The race handed off in the order given, and as it stands after.
    std::string HandedOff(const std::vector<Step> &steps, bool rescore = false)
    {
        Session session(m_race);
        session.Take(steps);
        if (rescore)
            session.data.Rescore(false);
        return Describe(session.data);
    }

    // Every order of the race's crossings gives the race in order (keys at their moments).
    void ExpectTheRaceInOrder(const std::vector<Step> &steps, const char *what)
    {
        const std::string inOrder = HandedOff(InOrder(steps));
        EXPECT_EQ(HandedOff(steps), inOrder) << what;
        EXPECT_EQ(HandedOff(steps, true), inOrder) << what << ", then rescored";
    }

    // The session read back from a file written of it: what the file alone gives.
    std::string ReadBack(Session &session, const std::string &path)
    {
        Session read(m_race);
        read.files.m_strResultsPath = path;
        EXPECT_TRUE(read.files.ReadResultsFile(false));
        const std::string described = Describe(read.data);
        read.Widen();
        session.Widen();
        EXPECT_EQ(Describe(read.data), Describe(session.data)) << path << " read back, backup window widened";
        return described;
    }

    TempDir m_dir;
    Race m_race;

private:
    std::uint32_t m_savedTicks = 0;
    std::uint32_t m_savedFreeze = 0;
    std::string m_savedWorkingDir;
};

TEST_P(CrossingOrder, EveryOrderGivesTheRaceInOrder)
{
    const Race &race = m_race;
    const std::vector<Step> inOrder = WithKeys(race, race.crossings, Seed() * 31u);
    EXPECT_EQ(HandedOff(inOrder, true), HandedOff(inOrder)) << "a rescore changed the race";

    // Blocks of two to six crossings, each handed off after the one that follows it.
    std::mt19937 random(Seed() * 7919u);
    std::vector<CrossingRecord> blocks;
    for (std::size_t at = 0; at < race.crossings.size();) {
        const std::size_t first = std::min(race.crossings.size(), at + 2 + random() % 5);
        const std::size_t second = std::min(race.crossings.size(), first + 2 + random() % 5);
        blocks.insert(blocks.end(), race.crossings.begin() + static_cast<std::ptrdiff_t>(first),
                      race.crossings.begin() + static_cast<std::ptrdiff_t>(second));
        blocks.insert(blocks.end(), race.crossings.begin() + static_cast<std::ptrdiff_t>(at),
                      race.crossings.begin() + static_cast<std::ptrdiff_t>(first));
        at = second;
    }
    ExpectTheRaceInOrder(WithKeys(race, blocks, Seed() * 37u), "handed off in blocks");

    // Some passings sent again, right away or a few crossings later.
    std::vector<CrossingRecord> twice;
    for (std::size_t i = 0; i < race.crossings.size(); ++i) {
        twice.push_back(race.crossings[i]);
        if (random() % 4 == 0)
            twice.push_back(race.crossings[i - std::min<std::size_t>(i, random() % 4)]);
    }
    ExpectTheRaceInOrder(WithKeys(race, twice, Seed() * 41u), "some sent twice");

    // Both: a read-back that also hands off what came live.
    std::vector<CrossingRecord> both = blocks;
    for (std::size_t i = 0; i < blocks.size(); i += 3)
        both.push_back(blocks[i]);
    ExpectTheRaceInOrder(WithKeys(race, both, Seed() * 43u), "in blocks and some sent twice");
}

TEST_P(CrossingOrder, TheRaceIsTheSameAfterItsFiles)
{
    const std::vector<Step> steps = WithKeys(m_race, m_race.crossings, Seed() * 31u);
    Session session(m_race);
    session.Take(steps);
    const std::string timed = Describe(session.data);
    ASSERT_TRUE(session.files.WriteResultsFile(m_dir.File("race.csv")));
    EXPECT_EQ(ReadBack(session, m_dir.File("race.csv")), timed) << "the results file";

    Session again(m_race);
    again.Take(steps);
    ASSERT_EQ(again.files.WriteRecoveryFileTo(m_dir.File("recovery.csv"), 0), 0);
    EXPECT_EQ(ReadBack(again, m_dir.File("recovery.csv")), timed) << "the recovery file";
}

// Killed half way, then brought back from the recovery file as a restart does (its flags from
// the file's head) and timed on: the race that was never killed.
TEST_P(CrossingOrder, ARecoveryTimesOnTheRaceThatWasKilled)
{
    const std::vector<Step> steps = WithKeys(m_race, m_race.crossings, Seed() * 31u);
    const std::size_t half = steps.size() / 2;
    Session whole(m_race);
    whole.Take(steps);

    const std::string path = m_dir.File("recovery.csv");
    {
        Session killed(m_race);
        killed.Take(steps, 0, half);
        ASSERT_EQ(killed.files.WriteRecoveryFileTo(path, 0), 0);
    }
    Session recovered(m_race);
    recovered.files.m_strResultsPath = path;
    ASSERT_TRUE(recovered.files.ReadResultsFile(false));
    const std::optional<RecoveryFileHead> head = ReadRecoveryFileHead(path);
    ASSERT_TRUE(head && head->marks);
    // The session's own list is in hand again, and the crossings are scored under it.
    recovered.TakeAssignments(m_race);
    recovered.data.Rescore(false);
    {
        std::lock_guard lock(recovered.data.Mutex());
        recovered.data.m_bPreStart = head->marks->preStart;
        recovered.data.m_bCaution = head->marks->caution;
        recovered.data.m_bCautionScore = head->marks->cautionScore;
        recovered.data.m_bRedFlag = head->marks->redFlag;
        recovered.data.m_bTiming = 1;
    }
    recovered.Take(steps, half);
    EXPECT_EQ(Describe(recovered.data), Describe(whole.data));
    recovered.Widen();
    whole.Widen();
    EXPECT_EQ(Describe(recovered.data), Describe(whole.data)) << "backup window widened";
}

INSTANTIATE_TEST_SUITE_P(Green, CrossingOrder,
                         ::testing::Combine(::testing::Values(false), ::testing::Range(1u, 41u)));
INSTANTIATE_TEST_SUITE_P(Flagged, CrossingOrder,
                         ::testing::Combine(::testing::Values(true), ::testing::Range(1u, 61u)));

} // namespace
