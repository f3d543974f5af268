// The read-back of a ZARN recovery as the link steps it: what it asks of a decoder that does not
// answer, and when it goes on without the answer.

#include "links/zarnreadback.h"

#include <gtest/gtest.h>

namespace {

using Kind = ZarnReadBack::Step::Kind;

CrossingWords Crossing(std::uint32_t sequence)
{
    return {sequence, 7, 40, 1000 + sequence, 0, 0, 0};
}

// The polls of the given number of seconds.
bool PollFor(ZarnReadBack &readBack, int seconds)
{
    bool gaveUp = false;
    for (int i = 0; i < seconds; ++i)
        gaveUp = readBack.Poll() || gaveUp;
    return gaveUp;
}

} // namespace

TEST(ZarnReadBack, ARangeRequestNeverAnsweredIsAskedAgainThenGivenUp)
{
    ZarnReadBack readBack;
    EXPECT_FALSE(readBack.Keep(Crossing(9), false)) << "no read-back runs";
    readBack.Start(5);
    EXPECT_TRUE(readBack.Keep(Crossing(9), false));
    EXPECT_EQ(readBack.Next().kind, Kind::Wait) << "the range was asked at the start";
    for (int ask = 2; ask <= ZarnReadBack::kAsksBeforeGivingUp; ++ask) {
        EXPECT_FALSE(readBack.Poll());
        EXPECT_EQ(readBack.Next().kind, Kind::Wait) << "a whole second first";
        EXPECT_FALSE(readBack.Poll());
        EXPECT_EQ(readBack.Next().kind, Kind::AskRange) << ask;
        EXPECT_EQ(readBack.Next().kind, Kind::Wait);
    }
    // The last ask unanswered: what came live goes in, and the recovery ends.
    EXPECT_TRUE(PollFor(readBack, 2));
    const ZarnReadBack::Step step = readBack.Next();
    EXPECT_EQ(step.kind, Kind::Take);
    EXPECT_EQ(step.sequence, 9u);
    EXPECT_EQ(readBack.Next().kind, Kind::Finished);
    EXPECT_FALSE(readBack.Running());
}

// Live crossings are no answer: the crossing asked for is asked again all the same, and after
// the last ask the read-back goes on with the next one.
TEST(ZarnReadBack, ACrossingNeverSentAgainIsAskedAgainThenSkipped)
{
    ZarnReadBack readBack;
    readBack.Start(5);
    readBack.TakeRange(10, 1); // 1 to 10
    ZarnReadBack::Step step = readBack.Next();
    EXPECT_EQ(step.kind, Kind::Ask);
    EXPECT_EQ(step.sequence, 5u);
    for (int ask = 2; ask <= ZarnReadBack::kAsksBeforeGivingUp; ++ask) {
        readBack.Keep(Crossing(10 + ask), false);
        EXPECT_FALSE(PollFor(readBack, 2));
        step = readBack.Next();
        EXPECT_EQ(step.kind, Kind::Ask) << ask;
        EXPECT_EQ(step.sequence, 5u) << ask;
    }
    EXPECT_TRUE(PollFor(readBack, 2));
    step = readBack.Next();
    EXPECT_EQ(step.kind, Kind::Ask);
    EXPECT_EQ(step.sequence, 6u);
    EXPECT_EQ(readBack.NextSequence(), 6u);

    // Answered: the wait of the next one starts afresh.
    readBack.Keep(Crossing(6), true);
    EXPECT_EQ(readBack.Next().kind, Kind::Take);
    EXPECT_EQ(readBack.Next().sequence, 7u);
    EXPECT_FALSE(PollFor(readBack, 1));
    EXPECT_EQ(readBack.Next().kind, Kind::Wait);
}
