// Crossings entering the race engine from the decoder link, and the timing control that
// starts, stops and recovers sessions on the decoder side.

#include "tests/links/linkfixture.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr std::uint32_t kBatteryBit = 8388608;

class HandOff : public LinkFixture
{
protected:
    // A ZARN-form crossing: sequence, transponder, hits, seconds and fraction, power, loop.
    void Timed(std::uint32_t seq, std::uint32_t tx, std::uint32_t hits, std::uint32_t seconds,
               std::uint32_t w4 = (100u << 24) | (1u << 20), std::uint32_t offsetSeconds = 0,
               std::uint32_t offsetFraction = 0)
    {
        link.HandOffTimedCrossing({seq, tx, hits, seconds, w4, offsetSeconds, offsetFraction});
    }
    // The same crossing sent again by the decoder on request.
    void Resent(std::uint32_t seq, std::uint32_t tx, std::uint32_t hits, std::uint32_t seconds)
    {
        link.HandOffResentCrossing({seq, tx, hits, seconds, (100u << 24) | (1u << 20), 0, 0});
    }
};

} // namespace

TEST_F(HandOff, BusDecoderTakesOnlyTheExpectedRecord)
{
    link.m_decoderType = DecoderHxa;
    g_DecoderSeq = 6;
    link.HandOffCrossing({7, 291, 0, 16000, 50, 80, 2});
    EXPECT_TRUE(Logged().empty());
    EXPECT_EQ(g_DecoderSeq.load(), 6u);

    link.HandOffCrossing({6, 291, 1, 16000, 50, 80, 2});
    ASSERT_EQ(Logged().size(), 1u);
    EXPECT_EQ(g_DecoderSeq.load(), 7u);
    const CrossingRecord crossing = Logged()[0];
    EXPECT_EQ(crossing.m_seq, 6u);
    EXPECT_EQ(crossing.m_time, (std::int64_t(1) << 32) + 16000);
    EXPECT_EQ(crossing.m_hits, 50);
    EXPECT_EQ(crossing.m_power, 80);
    EXPECT_EQ(crossing.m_loop, 2);
}

TEST_F(HandOff, BatteryBitAndMissingHitsByDecoderType)
{
    const struct
    {
        int type;
        std::int32_t tx;
        std::uint8_t battery;
    } cases[] = {
        {DecoderHxa, 291, 1},
        {DecoderZarn, 291, 1},
        {DecoderT1, kBatteryBit + 291, 0},
        {DecoderT2, kBatteryBit + 291, 0},
    };
    for (const auto &c : cases) {
        race.Reset();
        g_DecoderSeq = 0;
        link.m_decoderType = c.type;
        link.HandOffCrossing({0, kBatteryBit + 291, 0, 1000, 0, 90, 1});
        const auto logged = Logged();
        ASSERT_EQ(logged.size(), 1u) << c.type;
        EXPECT_EQ(logged[0].m_txId, c.tx) << c.type;
        EXPECT_EQ(logged[0].m_bBattery, c.battery) << c.type;
        EXPECT_EQ(logged[0].m_hits, 255) << c.type;
    }
}

TEST_F(HandOff, TimedCrossingsKeepTheirHitsAndMeetTheMinimum)
{
    link.m_decoderType = DecoderT3;
    Timed(1, 4001, 0, 100);
    ASSERT_EQ(Logged().size(), 1u);
    EXPECT_EQ(Logged()[0].m_hits, 0);

    race.m_minHits = 3;
    Timed(2, 4001, 2, 110);
    EXPECT_EQ(Logged().size(), 1u);
    EXPECT_EQ(g_DecoderSeq.load(), 1u);
    Timed(3, 4001, 3, 120);
    EXPECT_EQ(Logged().size(), 2u);
    EXPECT_EQ(g_DecoderSeq.load(), 3u);
}

TEST_F(HandOff, TimedCrossingFieldsAndOffset)
{
    link.m_decoderType = DecoderZarn;
    const std::uint32_t w4 = (200u << 24) | (3u << 20) | (1u << 18) | 0x8000;
    Timed(10, kBatteryBit + 5, 40, 1000, w4);
    Timed(11, 6, 40, 1000, w4, 0xFFFFFFFF, 0);
    const auto logged = Logged();
    ASSERT_EQ(logged.size(), 2u);
    const CrossingRecord &plain = logged[1].m_txId == 6 ? logged[0] : logged[1];
    const CrossingRecord &offset = logged[1].m_txId == 6 ? logged[1] : logged[0];
    EXPECT_EQ(plain.m_txId, std::int32_t(kBatteryBit + 5));
    EXPECT_EQ(plain.m_time, 1000 * 65536 + 0x8000);
    EXPECT_EQ(plain.m_power, 200);
    EXPECT_EQ(plain.m_loop, 3);
    EXPECT_EQ(plain.m_bBattery, 1);
    EXPECT_EQ(offset.m_time, plain.m_time - 65536);
}

TEST_F(HandOff, FirstZarnCrossingOfASessionIsKeptInTheSequenceFile)
{
    link.m_decoderType = DecoderZarn;
    link.StartTiming(false);
    EXPECT_EQ(SequenceFile(), "0");
    Timed(500, 7, 40, 100);
    EXPECT_EQ(SequenceFile(), "500");
    Timed(501, 7, 40, 200);
    link.HandOffCrossing({502, 7, 0, 300, 40, 90, 1});
    EXPECT_EQ(SequenceFile(), "500");
    EXPECT_EQ(g_DecoderSeq.load(), 502u);
    link.StopTiming();
    EXPECT_EQ(SequenceFile(), "0");
    EXPECT_EQ(Logged().size(), 3u);
}

// After a restart the file names the session that the decoder holds; a read-back goes on with
// that session and leaves the file as it is, so that a second restart still finds it.
TEST_F(HandOff, ARestartsSessionKeepsItsFirstCrossingInTheSequenceFile)
{
    StandIn(DecoderZarn);
    link.m_decoderType = DecoderZarn;
    WriteFileBytes(m_dir.File("CurSeqNum.DAT"), "21");
    EXPECT_EQ(link.ReadCurrentSequence(), 21u);
    EXPECT_EQ(link.SessionFirstSequence(), 21u);

    race.m_nextSeq = 31; // the recovery file held the session up to 30
    link.StartRecovery();
    EXPECT_EQ(link.LoggedSequence(), 30u);
    link.ReportStoredRange(13, 21); // 21 to 33
    Resent(32, 7, 40, 200);
    EXPECT_EQ(link.LoggedSequence(), 30u) << "31 is not back yet";
    Resent(31, 7, 40, 100);
    Resent(33, 7, 40, 300);
    EXPECT_EQ(SequenceFile(), "21");
    EXPECT_EQ(link.LoggedSequence(), 33u);

    link.StartTiming(false);
    EXPECT_EQ(link.SessionFirstSequence(), 0u);
    Timed(40, 7, 40, 200);
    EXPECT_EQ(SequenceFile(), "40");
    EXPECT_EQ(link.SessionFirstSequence(), 40u);
}

TEST_F(HandOff, SequenceFileThatCannotBeWrittenLosesNoCrossing)
{
    g_WorkingDir = m_dir.File("gone");
    link.m_decoderType = DecoderZarn;
    link.StartTiming(false);
    EXPECT_EQ(race.m_bTiming.load(), 1);
    Timed(500, 7, 40, 100);
    link.HandOffCrossing({0, 8, 0, 200, 40, 90, 1});
    EXPECT_EQ(Logged().size(), 2u);
    link.StopTiming();
    link.StartTiming(false);
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_NE(boxes.Texts()[0].find("CurSeqNum.DAT"), std::string::npos);

    // Once the file can be written again, a later failure is told again.
    g_WorkingDir = m_dir.Path();
    link.StartTiming(false);
    g_WorkingDir = m_dir.File("gone");
    link.StartTiming(false);
    EXPECT_EQ(boxes.Texts().size(), 2u);
}

TEST_F(HandOff, UnknownDecoderTypeDropsEverything)
{
    link.m_decoderType = 5;
    link.HandOffCrossing({0, 7, 0, 100, 40, 90, 1});
    Timed(1, 7, 40, 100);
    EXPECT_TRUE(Logged().empty());
    link.m_decoderType = DecoderHxa;
    Timed(0, 7, 40, 100);
    EXPECT_TRUE(Logged().empty());
}

TEST_F(HandOff, DemoCrossingsCountAndAnnounceThemselves)
{
    g_DemoMode = 1;
    link.m_decoderType = DecoderZarn;
    link.StartTiming(false);
    link.HandOffCrossing({0, 1001, 0, 100, 100, 100, 1});
    link.HandOffCrossing({1, 1002, 0, 200, 100, 100, 1});
    Timed(90, 1003, 40, 300);
    EXPECT_EQ(g_DecoderSeq.load(), 3u);
    EXPECT_EQ(window.Count(WM_DECODER_PASSINGS), 3);
    EXPECT_EQ(SequenceFile(), "0");
    EXPECT_EQ(Logged().size(), 3u);
}

TEST_F(HandOff, StartAndStopTiming)
{
    StandInProtocol &bus = StandIn(DecoderHxa);
    link.m_decoderType = DecoderZarn;
    link.HandOffCrossing({0, 7, 0, 100, 40, 90, 1});
    engine.m_bRecovering = 1;
    g_DecoderSeq = 40;

    link.StartTiming(true);
    EXPECT_EQ(Logged().size(), 1u);
    EXPECT_EQ(race.m_bTiming.load(), 1);
    EXPECT_EQ(engine.m_bRecovering.load(), 0);
    EXPECT_EQ(g_BusState.load(), kBusStateSessionStart);
    EXPECT_EQ(g_DecoderSeq.load(), 0u);
    EXPECT_EQ(g_TicksPerSecond.load(), 65536u);

    link.StartTiming(false);
    EXPECT_TRUE(Logged().empty());

    link.m_decoderType = DecoderHxa;
    g_DecoderSeq = 40;
    link.StartTiming(true);
    EXPECT_EQ(g_DecoderSeq.load(), 40u);
    EXPECT_EQ(g_TicksPerSecond.load(), 16000u);

    engine.m_bRecovering = 1;
    link.StopTiming();
    EXPECT_EQ(race.m_bTiming.load(), 0);
    EXPECT_EQ(engine.m_bRecovering.load(), 0);
    EXPECT_EQ(g_BusState.load(), kBusStateStopped);
    EXPECT_EQ(bus.stops.load(), 1);
    g_DemoMode = 1;
    link.StopTiming();
    EXPECT_EQ(bus.stops.load(), 1);
}

TEST_F(HandOff, ZarnRecoveryAsksForEachStoredCrossing)
{
    StandInProtocol &zarn = StandIn(DecoderZarn);
    link.m_decoderType = DecoderZarn;
    race.m_recoverToSeq = 55;
    engine.m_resentCount = 4;
    race.m_nextSeq = 8;
    link.StartRecovery();
    EXPECT_EQ(zarn.rangeRequests.load(), 1);
    EXPECT_EQ(race.m_recoverToSeq.load(), 0u);
    EXPECT_EQ(engine.m_bRecovering.load(), 1);
    EXPECT_EQ(engine.m_resentCount.load(), 0);
    EXPECT_EQ(race.m_bTiming.load(), 1);
    EXPECT_EQ(g_BusState.load(), kBusStateRecover);

    // The range reply (3 to 10 held) asks from 8 on, all at once.
    link.ReportStoredRange(8, 3);
    EXPECT_EQ(race.m_recoverToSeq.load(), 0u) << "the recovery file's counter, not the range";
    EXPECT_EQ(zarn.resends, (std::vector<std::uint32_t>{8, 9, 10}));
    Resent(9, 7, 40, 200);
    Resent(8, 7, 40, 100);
    EXPECT_EQ(engine.m_bRecovering.load(), 1);
    Resent(10, 7, 40, 300);
    EXPECT_EQ(engine.m_bRecovering.load(), 0);
    EXPECT_EQ(zarn.resends, (std::vector<std::uint32_t>{8, 9, 10}));
    EXPECT_EQ(Logged().size(), 3u);
}

// The decoder times on while its stored crossings come back: what it sends live before its
// range reply and during the read-back goes in at once and is not asked for again; the stored
// ones go in by their time, each once. The recovery ends only when all are in.
TEST_F(HandOff, LiveCrossingsGoInAtOnceAndTheStoredOnesByTheirTime)
{
    StandInProtocol &zarn = StandIn(DecoderZarn);
    link.m_decoderType = DecoderZarn;
    race.m_nextSeq = 8; // the recovery file held the session up to 7
    link.StartRecovery();

    // Two live crossings before the range reply, which then holds them too.
    Timed(11, 7, 40, 1100);
    Timed(12, 8, 40, 1200);
    EXPECT_EQ(engine.m_bRecovering.load(), 1) << "no live crossing ends the recovery";
    EXPECT_EQ(Logged().size(), 2u);
    EXPECT_EQ(link.LoggedSequence(), 7u) << "a recovery file then would fetch from 8";
    link.ReportStoredRange(12, 1); // 1 to 12
    EXPECT_EQ(zarn.resends, (std::vector<std::uint32_t>{8, 9, 10}));
    Resent(8, 7, 40, 800);
    Timed(13, 9, 40, 1300); // live, during the read-back
    Resent(9, 8, 40, 900);
    Resent(8, 7, 40, 800); // sent twice: taken once
    Resent(10, 9, 40, 1000);
    EXPECT_EQ(engine.m_bRecovering.load(), 0);
    EXPECT_EQ(zarn.resends, (std::vector<std::uint32_t>{8, 9, 10}));

    Timed(14, 7, 40, 1400);
    std::vector<std::uint32_t> sequences;
    std::vector<std::int64_t> times;
    for (const CrossingRecord &crossing : Logged()) {
        sequences.push_back(crossing.m_seq);
        times.push_back(crossing.m_time);
    }
    EXPECT_EQ(sequences, (std::vector<std::uint32_t>{8, 9, 10, 11, 12, 13, 14}));
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    EXPECT_EQ(link.LoggedSequence(), 14u);
}

// A live crossing beyond one that never came (its frame was lost) has the missing one asked
// for; none stored ends the read-back with what came live.
TEST_F(HandOff, AReadBackFillsWhatTheLiveCrossingsSkipped)
{
    StandInProtocol &zarn = StandIn(DecoderZarn);
    link.m_decoderType = DecoderZarn;
    race.m_nextSeq = 5;
    link.StartRecovery();
    link.ReportStoredRange(2, 4); // 4 and 5
    Timed(8, 7, 40, 800); // 6 and 7 were lost on the line
    Resent(5, 7, 40, 500);
    EXPECT_EQ(zarn.resends, (std::vector<std::uint32_t>{5, 6, 7}));
    Resent(6, 8, 40, 600);
    Resent(7, 9, 40, 700);
    EXPECT_EQ(engine.m_bRecovering.load(), 0);
    EXPECT_EQ(Logged().size(), 4u);

    race.Reset();
    link.StartRecovery();
    Timed(20, 7, 40, 2000);
    link.ReportStoredRange(0, 0);
    EXPECT_EQ(engine.m_bRecovering.load(), 0);
    ASSERT_EQ(Logged().size(), 1u);
    EXPECT_EQ(Logged()[0].m_seq, 20u);
}

TEST_F(HandOff, OtherRecoveriesReadAgainFromTheNextIndex)
{
    link.m_decoderType = DecoderHxa;
    race.m_nextSeq = 12;
    link.StartRecovery();
    EXPECT_EQ(g_DecoderSeq.load(), 11u);

    // The bus recovery ends once every outstanding record came.
    engine.m_busRecoverCount = 12;
    link.HandOffCrossing({11, 7, 0, 100, 40, 90, 1});
    EXPECT_EQ(engine.m_bRecovering.load(), 0);

    link.m_decoderType = DecoderT2;
    race.m_nextSeq = 3;
    link.StartRecovery();
    EXPECT_EQ(g_DecoderSeq.load(), 2u);
    link.HandOffCrossing({0, 7, 0, 200, 40, 90, 1});
    EXPECT_EQ(engine.m_bRecovering.load(), 1);
}
