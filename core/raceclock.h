#pragma once

#include <cstdint>
#include <string>

class CRaceData;

// The session clocks of the Timing page as texts: what the elapsed and time-remaining displays
// show, what the scoreboard clock and the RMonitor heartbeat carry, and when a time-limited
// race is over. Plain functions of the session's times (seconds on the decoder's clock), so
// that the page only puts the texts on its labels.

// Seconds left of a time-limited race from its green start; negative once the time is up.
double TimeRemainingSeconds(float durationMinutes, double elapsed, double startTime);

// What the scoreboard clock shows: the whole seconds left, never below 0.
int SignClockSeconds(float durationMinutes, double elapsed, double startTime);

// The background of the time-remaining display.
enum class ClockBackground
{
    Unchanged,  // pre-start: the text alone changes
    ButtonFace, // no time limit
    Green,      // time left
    Red,        // time up
};

struct TimeRemainingDisplay
{
    std::string text;
    ClockBackground background = ClockBackground::Unchanged;
    // The time limit is reached and the automatic finish is on: the page runs FINISH (which
    // does nothing once the session is finished).
    bool finishDue = false;
};

// The time-remaining display for the session's times. finishTime is 0 until the session has
// finished. A session in pre-start has not begun its time, so it never finishes by time.
TimeRemainingDisplay ComputeTimeRemaining(double elapsed, double startTime, double finishTime,
                                          float durationMinutes, bool preStart, bool autoFinish);

// The "Elapsed Green" text: the time since the green start, stopped at the finish.
std::string ElapsedGreenText(double elapsed, double startTime, double finishTime, bool preStart);

// The laps to go that the RMonitor heartbeat carries: the race's laps with no racer or under
// pre-start, 9999 for a race without a lap count, else the laps left to the leader (never
// below 0). leaderLaps is the leader's m_laps, as scored.
int HeartbeatLapsToGo(bool anyRacer, bool preStart, std::uint32_t raceLaps,
                      std::uint32_t leaderLaps, bool countFirstCross);
