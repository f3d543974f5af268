// A recovery of the crossings the bus decoder stored: the first read asks for up to 100
// records, every later one for up to 10, and the recovery ends once the index reaches what
// the decoder holds, whichever index it began at.

#include "tests/links/hxafixture.h"

namespace {

using namespace std::chrono_literals;

// The recovery starts at the zero-based firstIndex while the decoder holds stored records.
// firstIndex must stay below stored: the test subtracts them unsigned and then looks at the first
// and last logged crossing, which an empty log doesn't have.
struct RecoveryCase
{
    std::uint32_t firstIndex;
    std::uint32_t stored;
};

class HxaRecovery : public HxaFixture, public ::testing::WithParamInterface<RecoveryCase>
{
};

// The payload needs at least four bytes: the first index, then the count, each with its high byte
// first, so 0x01 0x5E reads as 350. The casts to unsigned char keep bytes above 0x7F from turning
// negative before the shift.
std::pair<std::uint32_t, std::uint32_t> ReadRange(const HxaBusPeer::Frame &frame)
{
    return {static_cast<std::uint32_t>(static_cast<unsigned char>(frame.payload[0]) << 8 |
                                       static_cast<unsigned char>(frame.payload[1])),
            static_cast<std::uint32_t>(static_cast<unsigned char>(frame.payload[2]) << 8 |
                                       static_cast<unsigned char>(frame.payload[3]))};
}

} // namespace

TEST_P(HxaRecovery, ReadsInBatchesAndEnds)
{
    const auto [firstIndex, stored] = GetParam();
    for (std::uint32_t i = 0; i < stored; ++i)
        bus.StoreRecord(kMain, {1000 + i % 50, 16000ull * (i + 1), 70, 20});
    Connect();
    // Requests sent while connecting are left out of the comparison below.
    const std::size_t before = bus.Requests().size();

    // m_nextSeq is one ahead of the index read first: 101 here makes the recovery begin at record
    // 100.
    race.m_nextSeq = firstIndex + 1;
    link.StartRecovery();
    ASSERT_TRUE(WaitUntil([&] { return engine.m_bRecovering.load() == 0; }));
    // Leaves time for a read too many to show up; it would then break the comparison of reads.
    std::this_thread::sleep_for(100ms);

    const std::uint32_t outstanding = stored - firstIndex;
    EXPECT_EQ(g_DecoderSeq.load(), stored);
    EXPECT_EQ(engine.m_busRecoverCount.load(), static_cast<int>(stored));
    const auto logged = Logged();
    ASSERT_EQ(logged.size(), outstanding);
    EXPECT_EQ(logged.front().m_seq, firstIndex);
    EXPECT_EQ(logged.back().m_seq, stored - 1);

    std::vector<std::pair<std::uint32_t, std::uint32_t>> reads;
    const auto requests = bus.Requests();
    for (std::size_t i = before; i < requests.size(); ++i)
        if (IsRequest(requests[i], 2, kMain, 128))
            reads.push_back(ReadRange(requests[i]));
    // For 250 records from index 0 this is one read of 100 and fifteen of 10, at 100 to 240; for
    // 40 records it is a single read of 40.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> expected{
        {firstIndex, std::min(100u, outstanding)}};
    for (std::uint32_t next = firstIndex + 100; next < stored; next += 10)
        expected.push_back({next, std::min(10u, stored - next)});
    EXPECT_EQ(reads, expected);
    EXPECT_EQ(g_BusState.load(), kBusStateRun);
}

INSTANTIATE_TEST_SUITE_P(Outstanding, HxaRecovery,
                         ::testing::Values(RecoveryCase{0, 250}, RecoveryCase{100, 350},
                                           RecoveryCase{0, 40}));

TEST_F(HxaFixture, RecoveryWithoutAKnownSequenceBeginsAtTheFirstRecord)
{
    bus.StoreRecord(kMain, {1000, 16000, 70, 20});
    bus.StoreRecord(kMain, {1001, 32000, 70, 20});
    Connect();
    race.m_nextSeq = 0;
    link.StartRecovery();
    EXPECT_EQ(g_DecoderSeq.load(), 0u);
    ASSERT_TRUE(WaitUntil([&] { return engine.m_bRecovering.load() == 0; }));
    EXPECT_EQ(Logged().size(), 2u);
}

TEST_F(HxaFixture, RecoveryWithNothingNewEndsAtOnce)
{
    bus.StoreRecord(kMain, {1000, 16000, 70, 20});
    Connect();
    // One past the only record: the recovery would begin at index 1, which equals the number held.
    race.m_nextSeq = 2;
    link.StartRecovery();
    ASSERT_TRUE(WaitUntil([&] { return engine.m_bRecovering.load() == 0; }));
    EXPECT_EQ(g_BusState.load(), kBusStateRun);
    EXPECT_TRUE(Logged().empty());
    EXPECT_EQ(race.m_bTiming.load(), 1);
}
