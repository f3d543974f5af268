#pragma once

#include <cstdint>
#include <string>

// The laps the leader shows: his scored laps, less the first crossing when that does not
// count as a lap.
std::uint32_t ShownLeaderLaps(std::uint32_t leaderLaps, bool countFirstCross);

// The laps display: the leader's shown laps, or with countDown the laps he has still to run
// (never below 0).
std::string LapsDisplayText(std::uint32_t leaderLaps, std::uint32_t raceLaps, bool countDown);

// What one lap update announces.
enum class LapAnnouncement
{
    None,
    TwoToGo, // the leader has two laps to go: the two-to-go window
    LastLap, // the leader is on his last lap: the last-lap window and the white flag
    Finish,  // the leader has completed the distance: the automatic finish
};

struct LapCountdownStep
{
    std::string lapsText; // the laps display
    LapAnnouncement announcement = LapAnnouncement::None;
    // The lap the leader is on: the flag window of any other lap is not to stay up, whether
    // the leader has gone past it or laps were taken away.
    bool onTwoToGoLap = false;
    bool onLastLap = false;
};

// The lap display of a race and its announcements, each made once as the leader's laps come
// up to the race's laps. The memory of what was announced returns to nothing whenever the
// leader is back below the announcement points (a new session, or laps taken away by an
// edit), so that they can be made again.
class LapCountdown
{
public:
    // One update for the leader's shown laps against the race's laps (0 = no lap count).
    // countDown shows the laps to go instead of the laps done; autoFinish lets the race finish
    // by itself when the leader reaches, or has jumped past, the race's laps.
    LapCountdownStep Update(std::uint32_t leaderLaps, std::uint32_t raceLaps, bool countDown,
                            bool autoFinish);

    bool LastLapAnnounced() const { return m_lastLapAnnounced; }
    bool TwoToGoAnnounced() const { return m_twoToGoAnnounced; }
    bool FinishFired() const { return m_finishFired; }

private:
    bool m_lastLapAnnounced = false;
    bool m_twoToGoAnnounced = false;
    bool m_finishFired = false;
};
