#include "core/lapcountdown.h"

#include "platform/cformat.h"

std::uint32_t ShownLeaderLaps(std::uint32_t leaderLaps, bool countFirstCross)
{
    if (countFirstCross)
        return leaderLaps;
    return leaderLaps > 0 ? leaderLaps - 1 : 0;
}

std::string LapsDisplayText(std::uint32_t leaderLaps, std::uint32_t raceLaps, bool countDown)
{
    if (!countDown)
        return FormatC("%i", static_cast<int>(leaderLaps));
    return leaderLaps > raceLaps ? "0" : FormatC("%i", static_cast<int>(raceLaps - leaderLaps));
}

LapCountdownStep LapCountdown::Update(std::uint32_t leaderLaps, std::uint32_t raceLaps,
                                      bool countDown, bool autoFinish)
{
    LapCountdownStep step;
    step.lapsText = LapsDisplayText(leaderLaps, raceLaps, countDown);
    // Unsigned: a race of one lap is on its last lap from the start, and a race without a lap
    // count never reaches either point.
    const std::uint32_t lastLap = raceLaps - 1;
    const std::uint32_t twoToGo = raceLaps - 2;
    step.onLastLap = raceLaps > 0 && leaderLaps == lastLap;
    step.onTwoToGoLap = raceLaps > 0 && leaderLaps == twoToGo;

    // An inserted lap can take the leader past the race's laps in one step: the distance is
    // complete from the lap count on.
    if (raceLaps > 0 && leaderLaps >= raceLaps) {
        if (!m_finishFired && autoFinish) {
            m_finishFired = true;
            step.announcement = LapAnnouncement::Finish;
        }
        return step;
    }
    if (leaderLaps == lastLap) {
        if (!m_lastLapAnnounced) {
            m_lastLapAnnounced = true;
            step.announcement = LapAnnouncement::LastLap;
        }
    } else if (leaderLaps == twoToGo) {
        if (!m_twoToGoAnnounced) {
            m_twoToGoAnnounced = true;
            step.announcement = LapAnnouncement::TwoToGo;
        }
    } else if (leaderLaps <= raceLaps) {
        m_lastLapAnnounced = false;
        m_twoToGoAnnounced = false;
        m_finishFired = false;
    }
    return step;
}
