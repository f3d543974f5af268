/*
 * Derives clock texts and lap counts from the values passed in and keeps nothing between calls.
 * TimeRemainingSeconds holds the one formula for the time left, which both the sign clock and the
 * time-remaining display use. That display settles its special cases first, in the order no limit,
 * finished, pre-start, and only then looks at the running time.
 */
#include "core/raceclock.h"

#include "engine/texthelpers.h"

namespace {

const char *const kZeroClock = "00:00:00";
constexpr int kNoLapCount = 9999;

} // namespace

double TimeRemainingSeconds(float durationMinutes, double elapsed, double startTime)
{
    // A 10 minute race started at 100 and read at 400 has 600 - 300 = 300 seconds left.
    return static_cast<double>(durationMinutes) * 60.0 - (elapsed - startTime);
}

int SignClockSeconds(float durationMinutes, double elapsed, double startTime)
{
    const double remaining = TimeRemainingSeconds(durationMinutes, elapsed, startTime);
    // The cast drops the fraction, so 59.9 shows as 59.
    return remaining > 0.0 ? static_cast<int>(remaining) : 0;
}

TimeRemainingDisplay ComputeTimeRemaining(double elapsed, double startTime, double finishTime,
                                          float durationMinutes, bool preStart, bool autoFinish)
{
    TimeRemainingDisplay display;
    const bool timeLimit = durationMinutes > 0.0f;
    if (!timeLimit) {
        display.background = ClockBackground::ButtonFace;
        return display;
    }
    if (finishTime != 0.0) {
        display.text = kZeroClock;
        display.background = ClockBackground::Red;
        return display;
    }
    if (preStart) {
        display.text = kZeroClock;
        return display;
    }
    const double remaining = TimeRemainingSeconds(durationMinutes, elapsed, startTime);
    // At exactly 0 the finish is already due while the background is still green; red starts below
    // 0.
    display.finishDue = autoFinish && remaining <= 0.0;
    if (remaining >= 0.0) {
        display.text = FormatElapsedHms(remaining, 0);
        display.background = ClockBackground::Green;
    } else {
        display.text = kZeroClock;
        display.background = ClockBackground::Red;
    }
    return display;
}

std::string ElapsedGreenText(double elapsed, double startTime, double finishTime, bool preStart)
{
    if (finishTime != 0.0)
        return FormatElapsedHms(finishTime - startTime, 0);
    if (preStart)
        return kZeroClock;
    return FormatElapsedHms(elapsed - startTime, 0);
}

int HeartbeatLapsToGo(bool anyRacer, bool preStart, std::uint32_t raceLaps,
                      std::uint32_t leaderLaps, bool countFirstCross)
{
    // With 20 race laps and leaderLaps at 5, 15 are left when the first cross counts and 20 - 4 =
    // 16 when it does not. The comparisons come before the subtractions because the values are
    // unsigned and would wrap below 0.
    int lapsToGo = 0;
    if (!anyRacer || preStart)
        lapsToGo = static_cast<int>(raceLaps);
    else if (raceLaps == 0)
        lapsToGo = kNoLapCount;
    else if (countFirstCross)
        lapsToGo = leaderLaps > raceLaps ? 0 : static_cast<int>(raceLaps - leaderLaps);
    else
        lapsToGo = leaderLaps == 0 || leaderLaps > raceLaps
                       ? 0
                       : static_cast<int>(raceLaps - (leaderLaps - 1));
    // A race without a lap count has nothing to go, however it is reached.
    return lapsToGo == 0 && raceLaps == 0 ? kNoLapCount : lapsToGo;
}
