// The read-back of a ZARN recovery as the link steps it: what it asks of the decoder, several at
// once, what it asks of one that does not answer, and when it goes on without the answer.

#include "links/zarnreadback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <numeric>
#include <optional>
#include <thread>

namespace {

using Sorted = ZarnReadBack::Sorted;
using Ranges = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

CrossingWords Crossing(std::uint32_t sequence)
{
    return {sequence, 7, 40, 1000 + sequence, 0, 0, 0};
}

std::vector<std::uint32_t> Sequences(std::uint32_t first, std::uint32_t last)
{
    std::vector<std::uint32_t> sequences(last - first + 1);
    std::iota(sequences.begin(), sequences.end(), first);
    return sequences;
}

// The polls of the given number of seconds; true when one gave up.
bool PollFor(ZarnReadBack &readBack, int seconds)
{
    bool gaveUp = false;
    for (int i = 0; i < seconds; ++i)
        gaveUp = readBack.Poll() || gaveUp;
    return gaveUp;
}

// Every request unanswered until the read-back gives it up.
void LetEveryAskGo(ZarnReadBack &readBack)
{
    for (int ask = 1; ask <= ZarnReadBack::kAsksBeforeGivingUp; ++ask)
        PollFor(readBack, 2);
}

} // namespace

// Several re-sends are asked at once, live crossings are taken as they come and never asked
// for, and stored ones are gathered for a batch that goes in once nothing more is awaited (or
// the batch is full, or has waited a while at a reader's pass end).
TEST(ZarnReadBack, AsksSeveralAtOnceAndTakesLiveCrossingsAtOnce)
{
    ZarnReadBack readBack;
    EXPECT_EQ(readBack.Sort(Crossing(9), false), Sorted::NotRunning) << "no read-back runs";
    readBack.Start(5);
    EXPECT_EQ(readBack.Sort(Crossing(8), false), Sorted::Live);
    EXPECT_TRUE(readBack.Next(true).asks.empty()) << "nothing is asked before the range reply";
    readBack.TakeRange(10, 1); // 1 to 10
    ZarnReadBack::Work work = readBack.Next(false);
    EXPECT_EQ(work.asks, (std::vector<std::uint32_t>{5, 6, 7, 9, 10}));
    for (const std::uint32_t sequence : {7u, 5u, 10u})
        EXPECT_EQ(readBack.Sort(Crossing(sequence), true), Sorted::Stored);
    EXPECT_EQ(readBack.Sort(Crossing(5), true), Sorted::Dropped) << "sent twice";
    EXPECT_EQ(readBack.Sort(Crossing(11), false), Sorted::Live);
    work = readBack.Next(false);
    EXPECT_TRUE(work.stored.empty()) << "6 and 9 are awaited";
    EXPECT_TRUE(work.asks.empty());
    EXPECT_FALSE(work.finished);
    readBack.Sort(Crossing(6), true);
    readBack.Sort(Crossing(9), true);
    work = readBack.Next(false);
    EXPECT_EQ(work.stored.size(), 5u);
    EXPECT_TRUE(work.finished);
    EXPECT_EQ(work.through, 11u);
    EXPECT_FALSE(readBack.CurrentCounts().running);
    const auto outcome = readBack.TakeOutcome();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->counts.asked, 5u);
    EXPECT_EQ(outcome->counts.cameIn, 5u);
    EXPECT_TRUE(outcome->missing.empty());
    EXPECT_FALSE(readBack.TakeOutcome()) << "once";
}

// A range request never answered: asked again, then the hole the live crossings show (from the
// next sequence to the first live one) is asked for crossing by crossing.
TEST(ZarnReadBack, ARangeNeverAnsweredHasTheHoleAskedForCrossingByCrossing)
{
    ZarnReadBack readBack;
    readBack.Start(5);
    readBack.Sort(Crossing(12), false);
    readBack.Sort(Crossing(13), false);
    for (int ask = 2; ask <= ZarnReadBack::kAsksBeforeGivingUp; ++ask) {
        EXPECT_FALSE(PollFor(readBack, 1));
        EXPECT_FALSE(readBack.Next(true).askRange) << "a whole second first";
        EXPECT_FALSE(PollFor(readBack, 1));
        EXPECT_TRUE(readBack.Next(true).askRange) << ask;
    }
    PollFor(readBack, 2);
    EXPECT_EQ(readBack.Next(true).asks, Sequences(5, 11));
    for (const std::uint32_t sequence : Sequences(5, 11))
        readBack.Sort(Crossing(sequence), true);
    EXPECT_TRUE(readBack.Next(true).finished);
    EXPECT_FALSE(readBack.TakeOutcome()->rangeUnknown);
}

// Re-sends never answered are missing; a decoder that sent none of a whole round is asked for
// none of the rest. The outcome names them, and the session lacks every one from the first.
TEST(ZarnReadBack, ResendsNeverAnsweredAreGivenUpAndNamed)
{
    ZarnReadBack readBack;
    readBack.Start(1);
    readBack.TakeRange(1000, 1);
    const ZarnReadBack::Work first = readBack.Next(false);
    ASSERT_EQ(first.asks.size(), ZarnReadBack::kInFlight);
    // Asked again with every poll's second, all of them.
    PollFor(readBack, 2);
    EXPECT_EQ(readBack.Next(false).asks, first.asks);
    // One comes: the round is not silent, so the rest is asked for.
    readBack.Sort(Crossing(3), true);
    LetEveryAskGo(readBack);
    ZarnReadBack::Work work = readBack.Next(true);
    EXPECT_EQ(work.asks.front(), ZarnReadBack::kInFlight + 1);
    // The crossing that came goes in with the batch handed out once nothing more was awaited.
    ASSERT_EQ(work.stored.size(), 1u);
    readBack.BatchIn();
    LetEveryAskGo(readBack);
    work = readBack.Next(true);
    EXPECT_TRUE(work.finished) << "a silent round gives up the rest";
    const auto outcome = readBack.TakeOutcome();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->counts.missing, 999u);
    EXPECT_EQ(outcome->missing, (Ranges{{1, 2}, {4, 1000}}));
}

// A decoder that counted from 1 again: all it holds is read back, and the outcome says so.
TEST(ZarnReadBack, ARangeWhollyBelowTheNextSequenceIsANewNumbering)
{
    ZarnReadBack readBack;
    readBack.Start(2273);
    readBack.Sort(Crossing(1876), false);
    readBack.TakeRange(1875, 1);
    const ZarnReadBack::Work work = readBack.Next(false);
    EXPECT_EQ(work.renumberedFrom, 1u);
    EXPECT_EQ(work.asks, Sequences(1, ZarnReadBack::kInFlight));
    bool finished = false;
    for (const std::uint32_t sequence : Sequences(1, 1875)) {
        readBack.Sort(Crossing(sequence), true);
        const ZarnReadBack::Work next = readBack.Next(false);
        finished = next.finished;
        if (!next.stored.empty() && !finished)
            readBack.BatchIn();
    }
    EXPECT_TRUE(finished);
    const auto outcome = readBack.TakeOutcome();
    ASSERT_TRUE(outcome && outcome->newNumbering);
    EXPECT_EQ(*outcome->newNumbering, std::make_pair(1u, 1875u));
    EXPECT_EQ(outcome->counts.cameIn, 1875u);
}

// A range that holds the session's last sequence: the decoder's crossing of that number is
// asked for first, and tells the session's numbering (made by the session's newest crossing)
// from one the decoder began again and has already counted past the session's (made later). A decoder that does not send
// it has the range taken as the session's.
TEST(ZarnReadBack, TheSessionsLastCrossingTellsANumberingBegunAgain)
{
    CrossingWords later = Crossing(100);
    later.seconds += 5000;
    const struct
    {
        const char *what;
        std::optional<CrossingWords> answer;
        bool newNumbering;
        std::uint32_t firstAsked;
    } cases[] = {
        {"the session's own crossing", Crossing(100), false, 101},
        {"a crossing made later", later, true, 1},
        {"no answer", std::nullopt, false, 101},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ZarnReadBack readBack;
        readBack.Start(101, CrossingTicks(Crossing(100)));
        EXPECT_EQ(readBack.Sort(Crossing(301), false), Sorted::Live);
        readBack.TakeRange(300, 1);
        EXPECT_EQ(readBack.Next(false).asks, (std::vector<std::uint32_t>{100}));
        EXPECT_TRUE(readBack.Next(false).asks.empty()) << "asked once";
        PollFor(readBack, 2);
        EXPECT_EQ(readBack.Next(false).asks, (std::vector<std::uint32_t>{100})) << "asked again";
        if (c.answer)
            EXPECT_EQ(readBack.Sort(*c.answer, true), Sorted::Dropped);
        else
            LetEveryAskGo(readBack);
        const ZarnReadBack::Work work = readBack.Next(false);
        EXPECT_EQ(work.renumberedFrom.has_value(), c.newNumbering);
        EXPECT_EQ(work.asks,
                  Sequences(c.firstAsked, std::min<std::uint32_t>(c.firstAsked + ZarnReadBack::kInFlight - 1, 300)));
    }
    // Without the session's last crossing to compare there is nothing to ask first.
    ZarnReadBack readBack;
    readBack.Start(101);
    readBack.TakeRange(300, 1);
    EXPECT_EQ(readBack.Next(false).asks.front(), 101u);
}

// Closed by the session's end: live crossings are no part of it any more, the stored ones still
// come; what the decoder no longer holds is named apart from what it did not send, and handed
// out once to be held as lost.
TEST(ZarnReadBack, AfterCloseOnlyStoredCrossingsComeIn)
{
    ZarnReadBack readBack;
    readBack.Start(5);
    readBack.TakeRange(6, 8); // 8 to 13: 5 to 7 are gone
    readBack.Close();
    EXPECT_EQ(readBack.Sort(Crossing(14), false), Sorted::Dropped);
    const ZarnReadBack::Work work = readBack.Next(false);
    EXPECT_EQ(work.asks, Sequences(8, 13));
    EXPECT_EQ(work.gone, (Ranges{{5, 7}}));
    for (const std::uint32_t sequence : Sequences(8, 13))
        EXPECT_EQ(readBack.Sort(Crossing(sequence), true), Sorted::Stored);
    EXPECT_TRUE(readBack.Next(true).finished);
    EXPECT_FALSE(readBack.CurrentCounts().running);
    const auto outcome = readBack.TakeOutcome();
    EXPECT_EQ(outcome->gone, (Ranges{{5, 7}}));
    EXPECT_TRUE(outcome->missing.empty());
    EXPECT_FALSE(outcome->FirstMissing()) << "nothing a later start could fetch";
}

// A batch handed out is put in by the link after Next has returned, perhaps on another thread
// than the one that sees the last crossings come: the read-back ends only once it is in, so
// that its end finds every crossing it brought in the log.
TEST(ZarnReadBack, ItsEndWaitsForEveryBatchHandedOut)
{
    ZarnReadBack readBack;
    readBack.Start(1);
    readBack.TakeRange(4, 1);
    readBack.Next(false);
    readBack.Sort(Crossing(1), true);
    readBack.Sort(Crossing(2), true);
    readBack.Sort(Crossing(3), true);
    // The reader's pass ended long enough after the first came: 1 to 3 go in, 4 is awaited.
    std::this_thread::sleep_for(ZarnReadBack::kBatchAge);
    const ZarnReadBack::Work first = readBack.Next(true);
    ASSERT_EQ(first.stored.size(), 3u);
    ASSERT_FALSE(first.finished);
    readBack.Sort(Crossing(4), true);
    const ZarnReadBack::Work last = readBack.Next(false);
    EXPECT_EQ(last.stored.size(), 1u);
    EXPECT_FALSE(last.finished) << "1 to 3 are not in yet";
    EXPECT_TRUE(readBack.CurrentCounts().running);
    readBack.BatchIn();
    readBack.BatchIn();
    EXPECT_TRUE(readBack.Next(false).finished);
}

// A decoder that takes only a few requests at once and passes over the rest (here 16, as one
// at a desk did): what it passed over is asked again as the answers come, not at the poll's
// pace, and the asks shrink to what it takes, so that the read-back of 2 000 crossings ends
// without a single poll, having asked for few more than it fetched. And while it runs, what
// is still to come is told.
TEST(ZarnReadBack, ADecoderThatTakesFewRequestsAtOnceIsAskedAtItsPace)
{
    constexpr std::size_t kTakes = 16;
    constexpr std::uint32_t kStored = 2000;
    ZarnReadBack readBack;
    readBack.Start(1);
    readBack.TakeRange(kStored, 1);
    EXPECT_EQ(readBack.ToCome(), kStored);
    std::deque<std::uint32_t> taken;
    std::size_t written = 0;
    bool finished = false;
    for (int step = 0; step < 100000 && !finished; ++step) {
        const ZarnReadBack::Work work = readBack.Next(false);
        finished = work.finished;
        if (!work.stored.empty() && !finished)
            readBack.BatchIn();
        written += work.asks.size();
        for (const std::uint32_t sequence : work.asks)
            if (taken.size() < kTakes)
                taken.push_back(sequence);
        if (!taken.empty()) {
            readBack.Sort(Crossing(taken.front()), true);
            taken.pop_front();
        }
    }
    ASSERT_TRUE(finished);
    const auto outcome = readBack.TakeOutcome();
    EXPECT_EQ(outcome->counts.cameIn, kStored);
    EXPECT_TRUE(outcome->missing.empty());
    EXPECT_LT(written, kStored * 3 / 2);
    EXPECT_EQ(readBack.ToCome(), 0u);
}
