// One race whatever the order its crossings come in: small random green races with backup
// transponders, handed off through the live path in time order, in blocks that come after the
// block behind them (live crossings first, then the stored ones a read-back fetches), and with
// passings sent twice. Each order must leave the standings and the log of the race in order,
// and a rescore must change neither.

#include "engine/options.h"
#include "engine/raceengine.h"
#include "tests/engine/decoderpassing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t kTicks = 65536;

struct Race
{
    std::vector<CrossingRecord> crossings; // in time order, numbered so
    std::vector<TxAssignment> assignments;
};

// Four racers, two of them on a backup transponder as well, each lapping in 20 to 40 s; a
// backup read comes within the second of the primary one, in place of it, or on its own, so
// that the backup window has passings of both reads and of one.
Race RandomRace(unsigned seed)
{
    std::mt19937 random(seed);
    Race race;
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

// The standings and the log as figures and text.
std::string Describe(const CRaceData &race)
{
    std::ostringstream text;
    for (std::size_t i = 0; i < race.m_racers.GetCount(); ++i) {
        const RacerRecord &racer = race.m_racers[i];
        text << "P" << i + 1 << " tx=" << racer.m_txId << " laps=" << racer.m_laps
             << " best=" << racer.m_bestLap << " total=" << racer.m_totalTime << "\n";
    }
    for (const CrossingRecord &entry : race.m_crossings)
        text << "C tx=" << entry.m_txId << " t=" << entry.m_time << " lap=" << entry.m_lap
             << " counted=" << int(entry.m_bCounted) << " flags=" << DescribeCrossingFlags(entry) << "\n";
    return text.str();
}

class CrossingOrder : public ::testing::TestWithParam<unsigned>
{
protected:
    void SetUp() override
    {
        m_savedTicks = g_TicksPerSecond;
        g_TicksPerSecond = kTicks;
    }
    void TearDown() override { g_TicksPerSecond = m_savedTicks; }

    // The race handed off in the order given, and as it stands after.
    static std::string HandedOff(const Race &race, const std::vector<CrossingRecord> &order, bool rescore = false)
    {
        CRaceData data;
        CRaceEngine engine(data);
        data.m_backupIntervalSec = 1;
        for (const TxAssignment &assignment : race.assignments)
            data.m_assignments.push_back(assignment);
        data.SetFlagState(FlagState::Green);
        for (const CrossingRecord &crossing : order)
            engine.TakeCrossing(crossing);
        if (rescore)
            data.Rescore(false);
        std::lock_guard lock(data.Mutex());
        return Describe(data);
    }

private:
    std::uint32_t m_savedTicks = 0;
};

TEST_P(CrossingOrder, EveryOrderGivesTheRaceInOrder)
{
    const Race race = RandomRace(GetParam());
    const std::string inOrder = HandedOff(race, race.crossings);
    EXPECT_EQ(HandedOff(race, race.crossings, true), inOrder) << "a rescore changed the race";

    // Blocks of two to six crossings, each handed off after the one that follows it.
    std::mt19937 random(GetParam() * 7919u);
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
    EXPECT_EQ(HandedOff(race, blocks), inOrder) << "handed off in blocks";
    EXPECT_EQ(HandedOff(race, blocks, true), inOrder) << "handed off in blocks, then rescored";

    // Some passings sent again, right away or a few crossings later.
    std::vector<CrossingRecord> twice;
    for (std::size_t i = 0; i < race.crossings.size(); ++i) {
        twice.push_back(race.crossings[i]);
        if (random() % 4 == 0)
            twice.push_back(race.crossings[i - std::min<std::size_t>(i, random() % 4)]);
    }
    EXPECT_EQ(HandedOff(race, twice), inOrder) << "some sent twice";
    EXPECT_EQ(HandedOff(race, twice, true), inOrder) << "some sent twice, then rescored";

    // Both: a read-back that also hands off what came live.
    std::vector<CrossingRecord> both = blocks;
    for (std::size_t i = 0; i < blocks.size(); i += 3)
        both.push_back(blocks[i]);
    EXPECT_EQ(HandedOff(race, both), inOrder) << "in blocks and some sent twice";
}

INSTANTIATE_TEST_SUITE_P(Seeds, CrossingOrder, ::testing::Range(1u, 41u));

} // namespace
