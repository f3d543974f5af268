// The Recovery dialog's RECOVER: which sequence the recovery fetches from, and what it does to
// the race data.

#include "links/recoveryrequest.h"
#include "tests/links/linkfixture.h"

namespace {

struct RecoverCase
{
    std::uint32_t lastStored;
    std::uint32_t count;
    int flag;
    std::uint32_t nextSeq;
};

} // namespace

using RecoveryRequest = LinkFixture;

TEST_F(RecoveryRequest, NextSequenceForEachCount)
{
    // The decoder holds 500 crossings, numbered 1001 to 1500.
    const RecoverCase cases[] = {
        {1500, 0, 0, 77},     {1500, 20, 1, 1481},  {1500, 1, 1, 1500},   {1500, 499, 1, 1002},
        {1500, 500, 1, 1001}, {1500, 600, 1, 1001},
        // The range of an earlier answer, with the last number lost: never before the first.
        {0, 20, 1, 1001},
    };
    for (const RecoverCase &c : cases) {
        race.m_nextSeq = 77;
        engine.m_bRecoveryPromptPending = 0;
        const int flag = RecoverStoredCrossings(engine, {c.lastStored, 1001, 500}, c.count, false);
        EXPECT_EQ(flag, c.flag) << c.count;
        EXPECT_EQ(race.m_nextSeq.load(), c.nextSeq) << c.count;
        EXPECT_EQ(engine.m_bRecoveryPromptPending.load(), c.flag) << c.count;
    }
}

TEST_F(RecoveryRequest, RaceDataIsClearedOnlyWhenAsked)
{
    link.m_decoderType = DecoderT2;
    link.HandOffCrossing({0, 7, 0, 100, 40, 90, 1});
    race.m_recoverToSeq = 1500;
    link.m_zarnFirstStored = 1001;
    link.m_zarnStoredCount = 500;

    EXPECT_EQ(RecoverStoredCrossings(link, 0, true), 0);
    EXPECT_EQ(Logged().size(), 1u);
    EXPECT_EQ(RecoverStoredCrossings(link, 20, false), 1);
    EXPECT_EQ(Logged().size(), 1u);
    EXPECT_EQ(race.m_nextSeq.load(), 1481u);
    EXPECT_EQ(RecoverStoredCrossings(link, 600, true), 1);
    EXPECT_TRUE(Logged().empty());
    EXPECT_EQ(race.m_nextSeq.load(), 1001u);
}
