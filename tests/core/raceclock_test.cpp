// The Timing page's clocks and lap countdown as the page computes them: the time-remaining
// text and colour, the elapsed-green text, the heartbeat's laps to go, and the lap display with
// its two-to-go, last-lap and finish announcements.

#include "core/lapcountdown.h"
#include "core/raceclock.h"

#include <gtest/gtest.h>

#include <vector>

// Checks two kinds of race timing. The clock and heartbeat functions are judged one call at a time
// from plain values, with times in seconds, durations in minutes and a finish time of 0 while the
// race still runs. LapCountdown keeps state between Update calls, remembering which announcements
// it has made, so its tests feed one object a series of lap counts and the order of the calls
// matters.
TEST(RaceClock, TimeRemainingTextColourAndFinish)
{
    struct Case
    {
        const char *name;
        double elapsed, start, finish;
        float duration;
        bool preStart, autoFinish;
        const char *text;
        ClockBackground background;
        bool finishDue;
    };
    // With 161 - 100 = 61 s used of 10 * 60 = 600, 539 s remain: 00:08:59. At exactly zero the
    // finish is already due while the background is still green; red comes only past the time, as
    // at 705. The "finished" row has run 610 s, but its finish time is set, so no second finish
    // falls due.
    const Case cases[] = {
        {"no time limit", 500, 100, 0, 0.0f, false, true, "", ClockBackground::ButtonFace, false},
        {"no time limit, finished", 500, 100, 450, 0.0f, false, true, "",
         ClockBackground::ButtonFace, false},
        {"time left", 161.0, 100, 0, 10.0f, false, true, "00:08:59",
         ClockBackground::Green, false},
        {"time left, start not at 0", 3700, 100, 0, 90.0f, false, true, "00:30:00",
         ClockBackground::Green, false},
        {"time up to the second", 700, 100, 0, 10.0f, false, true, "00:00:00",
         ClockBackground::Green, true},
        {"time up, no automatic finish", 700, 100, 0, 10.0f, false, false, "00:00:00",
         ClockBackground::Green, false},
        {"past the time", 705, 100, 0, 10.0f, false, true, "00:00:00", ClockBackground::Red,
         true},
        {"finished", 800, 100, 710, 10.0f, false, true, "00:00:00", ClockBackground::Red, false},
        {"pre-start", 5000, 0, 0, 10.0f, true, true, "00:00:00", ClockBackground::Unchanged,
         false},
    };
    for (const Case &c : cases) {
        const TimeRemainingDisplay display =
            ComputeTimeRemaining(c.elapsed, c.start, c.finish, c.duration, c.preStart, c.autoFinish);
        EXPECT_EQ(display.text, c.text) << c.name;
        EXPECT_EQ(display.background, c.background) << c.name;
        EXPECT_EQ(display.finishDue, c.finishDue) << c.name;
    }
}

TEST(RaceClock, ElapsedGreenStopsAtTheFinishAndTheSignClockNeverGoesBelowZero)
{
    EXPECT_EQ(ElapsedGreenText(3725.5, 0.0, 0.0, true), "00:00:00");
    EXPECT_EQ(ElapsedGreenText(3725.0, 60.0, 0.0, false), "01:01:05");
    // Once a finish time is set it replaces the running clock: 660 - 60 = 600 s, whatever the
    // elapsed 9999 says.
    EXPECT_EQ(ElapsedGreenText(9999.0, 60.0, 660.0, false), "00:10:00");

    // 600 - 61.4 leaves 538.6 s, and the fraction is dropped, not rounded up to 539.
    EXPECT_EQ(SignClockSeconds(10.0f, 100.0 + 61.4, 100.0), 538);
    EXPECT_EQ(SignClockSeconds(10.0f, 800.0, 100.0), 0);
}

TEST(RaceClock, HeartbeatLapsToGo)
{
    struct Case
    {
        const char *name;
        bool anyRacer, preStart;
        std::uint32_t raceLaps, leaderLaps;
        bool countFirstCross;
        int lapsToGo;
    };
    // A race without a lap count gives 9999 even with no racer, so that case outranks the others.
    // When the first cross does not count, the leader's laps include one extra: 10 - (4 - 1) = 7,
    // and 11 laps are needed to reach 0.
    const Case cases[] = {
        {"no racer", false, false, 10, 0, false, 10},
        {"pre-start", true, true, 10, 3, false, 10},
        {"no lap count", true, false, 0, 4, false, 9999},
        {"no lap count, no racer", false, false, 0, 0, false, 9999},
        {"first cross counts", true, false, 10, 4, true, 6},
        {"first cross counts, past the laps", true, false, 10, 12, true, 0},
        {"first cross does not count", true, false, 10, 4, false, 7},
        {"first cross does not count, no lap yet", true, false, 10, 0, false, 0},
        {"first cross does not count, at the laps", true, false, 10, 11, false, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HeartbeatLapsToGo(c.anyRacer, c.preStart, c.raceLaps, c.leaderLaps,
                                    c.countFirstCross),
                  c.lapsToGo)
            << c.name;
}

TEST(LapCountdown, ShownLeaderLaps)
{
    // Zero laps must stay zero: taking the uncounted first cross off an unsigned 0 would wrap to a
    // huge number.
    EXPECT_EQ(ShownLeaderLaps(0, false), 0u);
    EXPECT_EQ(ShownLeaderLaps(1, false), 0u);
    EXPECT_EQ(ShownLeaderLaps(5, false), 4u);
    EXPECT_EQ(ShownLeaderLaps(5, true), 5u);
}

TEST(LapCountdown, ATenLapRaceAnnouncesTwoToGoLastLapAndFinishOnceEach)
{
    LapCountdown countdown;
    std::vector<LapAnnouncement> announced;
    for (std::uint32_t laps = 0; laps <= 11; ++laps) {
        // The third argument selects laps to go instead of laps done for the text; the fourth
        // enables the automatic finish.
        const LapCountdownStep step = countdown.Update(laps, 10, false, true);
        EXPECT_EQ(step.lapsText, std::to_string(laps));
        announced.push_back(step.announcement);
        // A second update at the same laps announces nothing again.
        EXPECT_EQ(countdown.Update(laps, 10, false, true).announcement, LapAnnouncement::None);
    }
    using A = LapAnnouncement;
    // The index is the leader's lap count: two to go at 8, last lap at 9, finish at 10, and
    // nothing more at 11.
    const std::vector<A> expected = {A::None, A::None, A::None, A::None,    A::None,    A::None,
                                     A::None, A::None, A::TwoToGo, A::LastLap, A::Finish, A::None};
    EXPECT_EQ(announced, expected);
}

TEST(LapCountdown, TheFinishFiresWhenAnInsertedLapTakesTheLeaderPastTheLaps)
{
    LapCountdown countdown;
    countdown.Update(9, 10, false, true);
    // The count jumps from 9 to 11 and never equals 10, so the finish has to fire on reaching or
    // passing the distance.
    EXPECT_EQ(countdown.Update(11, 10, false, true).announcement, LapAnnouncement::Finish);
    EXPECT_TRUE(countdown.FinishFired());
    EXPECT_EQ(countdown.Update(12, 10, false, true).announcement, LapAnnouncement::None);
}

TEST(LapCountdown, WithoutTheAutomaticFinishTheDistanceAnnouncesNothing)
{
    LapCountdown countdown;
    EXPECT_EQ(countdown.Update(10, 10, false, false).announcement, LapAnnouncement::None);
    EXPECT_FALSE(countdown.FinishFired());
}

TEST(LapCountdown, LapsTakenAwayMakeTheAnnouncementsPossibleAgain)
{
    LapCountdown countdown;
    countdown.Update(8, 10, false, true);
    countdown.Update(9, 10, false, true);
    EXPECT_TRUE(countdown.LastLapAnnounced());
    // An edit takes the leader back below both points.
    EXPECT_EQ(countdown.Update(7, 10, false, true).announcement, LapAnnouncement::None);
    // Falling to 7 clears both marks, because 7 is below the two-to-go point (8) and the last-lap
    // point (9). Without that, the repeated laps below would stay silent.
    EXPECT_FALSE(countdown.LastLapAnnounced());
    EXPECT_FALSE(countdown.TwoToGoAnnounced());
    EXPECT_EQ(countdown.Update(8, 10, false, true).announcement, LapAnnouncement::TwoToGo);
    EXPECT_EQ(countdown.Update(9, 10, false, true).announcement, LapAnnouncement::LastLap);
}

TEST(LapCountdown, TheCountdownTextNeverGoesBelowZero)
{
    LapCountdown countdown;
    EXPECT_EQ(countdown.Update(0, 10, true, false).lapsText, "10");
    EXPECT_EQ(countdown.Update(7, 10, true, false).lapsText, "3");
    EXPECT_EQ(countdown.Update(10, 10, true, false).lapsText, "0");
    // Two laps past the distance still shows "0"; a plain 10 - 12 would go negative or wrap.
    EXPECT_EQ(countdown.Update(12, 10, true, false).lapsText, "0");
}

TEST(LapCountdown, RacesWithoutALapCountOrOfOneLap)
{
    LapCountdown none;
    // With a distance of 0 every lap count is already at or past it, so zero has to be treated as
    // no distance at all, or the finish would fire at once.
    for (std::uint32_t laps = 0; laps < 5; ++laps)
        EXPECT_EQ(none.Update(laps, 0, false, true).announcement, LapAnnouncement::None);
    // A one-lap race is on its last lap from the start.
    LapCountdown one;
    EXPECT_EQ(one.Update(0, 1, false, true).announcement, LapAnnouncement::LastLap);
    EXPECT_EQ(one.Update(1, 1, false, true).announcement, LapAnnouncement::Finish);
}
