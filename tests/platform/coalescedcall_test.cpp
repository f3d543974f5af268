#include "platform/coalescedcall.h"
#include "tests/links/pumpedowner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace {

using std::chrono::milliseconds;

// A call asked after a quiet interval runs at once and leaves nothing in its loop (a scripted
// loop's lines, which find every interval over, put nothing in it either); only an ask within
// the interval queues the interval's end, once however many come.
TEST(CoalescedCall, OnlyAnAskWithinTheIntervalQueuesItsEnd)
{
    PumpedOwner loop([](const AppMessage &) {});
    loop.StopClock();
    int runs = 0;
    auto call = std::make_unique<CoalescedCall>(loop, milliseconds(40), [&runs] { ++runs; });
    const struct
    {
        const char *what;
        int advanceMs;
        int asks;
        int runs;
        std::size_t waiting;
    } steps[] = {
        {"the first ask runs at once", 0, 1, 1, 0},
        {"an ask after the quiet interval runs at once", 40, 1, 2, 0},
        {"asks within the interval wait for its end", 10, 3, 2, 1},
        {"which has not come", 29, 0, 2, 1},
        {"and runs them once", 1, 0, 3, 0},
        {"an interval nobody asked within ends with nothing queued", 40, 0, 3, 0},
    };
    for (const auto &step : steps) {
        loop.AdvanceClock(milliseconds(step.advanceMs));
        loop.Pump();
        for (int ask = 0; ask < step.asks; ++ask)
            call->Ask();
        EXPECT_EQ(runs, step.runs) << step.what;
        EXPECT_EQ(loop.WaitingForLater(), step.waiting) << step.what;
        EXPECT_EQ(call->IsPending(), step.waiting > 0) << step.what;
    }

    // An interval's end left in the loop by a call that has gone finds nothing to run.
    call->Ask();
    call->Ask();
    ASSERT_EQ(loop.WaitingForLater(), 1u);
    call.reset();
    loop.AdvanceClock(milliseconds(40));
    EXPECT_EQ(loop.Pump(), 1);
    EXPECT_EQ(runs, 4);
}

} // namespace
