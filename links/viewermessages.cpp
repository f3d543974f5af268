/*
 * Builds the messages sent to viewers: the qualifying flag, the race state and the line of a
 * racer. Both line builders fill a RacerLine and hand it to LineMessage, so the order of the
 * elements is set in one place. They differ in their source: one reads the racer's record and
 * searches the crossing log, the other takes the values kept in the scored crossing. Times are
 * held in ticks and go out in seconds.
 */
#include "links/viewermessages.h"

#include "engine/liveoutputs.h"
#include "engine/options.h"
#include "engine/racedata.h"
#include "engine/scoredcrossing.h"
#include "engine/texthelpers.h"

namespace {

// What a racer's line shows of his laps; the number values as the viewers receive them.
struct RacerLine
{
    std::uint32_t shownLaps = 0;
    double crossingTime = 0.0;
    double lastLap = 0.0;
    double bestLap = 0.0;
    double speed = 0.0;
    int caution = 0;
    int restart = 0;
    std::int32_t bestLapNo = 0;
    std::int64_t bestTicks = 0;
    std::int64_t secondBestTicks = 0;
    int qualifyingPlace = 0;
};

// A first crossing that does not count is taken off: 5 laps show as 4, and 1 shows as 0. The test
// comes before the subtraction because the count is unsigned and 0 - 1 would wrap.
std::uint32_t ShownLaps(const CRaceData &race, std::uint32_t laps)
{
    if (race.m_bCountFirstCross)
        return laps;
    return laps > 1 ? laps - 1 : 0;
}

// The values that follow from the racer's last counted crossing (none: laps that come only
// from adjustments, whose crossing values are 0), given its time and the lap it completed.
void TakeCountedCrossing(const CRaceData &race, RacerLine &line, double time, std::int64_t lapTicks)
{
    // A double, so that dividing the integer tick counts keeps the fractions of a second. The
    // caller must have set shownLaps and bestTicks in the line, as both are read below.
    const double ticks = g_TicksPerSecond.load();
    line.crossingTime = time / ticks;
    // The crossing time is already set here; the lap times and the speed stay 0 until a lap is
    // shown.
    if (line.shownLaps == 0)
        return;
    // In seconds; the speed below divides it by 3600 to get length per hour, so a track length of
    // 2.5 lapped in 45 seconds gives 200.
    line.lastLap = lapTicks / ticks;
    line.bestLap = line.bestTicks / ticks;
    // A lap of no duration has no speed worth showing.
    if (line.lastLap > 0.0)
        line.speed = race.m_trackLength / (line.lastLap / 3600.0);
}

RacerLine ComputeRacerLine(const CRaceData &race, const RacerRecord &racer)
{
    RacerLine line;
    line.shownLaps = ShownLaps(race, racer.m_laps);
    line.bestLapNo = racer.m_bestLapNo;
    line.bestTicks = racer.m_bestLap;
    line.secondBestTicks = racer.m_secondBestLap;
    RacerRecord found;
    line.qualifyingPlace = race.FindSortedIndex(found, racer.m_txId) + 1;
    const CrossingRecord *last = FindLastCountedCrossing(race, racer.m_txId);
    // Laps, best laps and qualifying place are filled in by now and still go out.
    if (last == nullptr)
        return line;
    line.caution = last->m_bCaution || last->m_bCautionScore ? 1 : 0;
    line.restart = last->m_bRestart;
    TakeCountedCrossing(race, line, static_cast<double>(last->m_time), LiveLapTicks(*last));
    return line;
}

CNDKMessage LineMessage(const RacerRecord &racer, int position, const RacerLine &line)
{
    const double ticks = g_TicksPerSecond.load();
    CNDKMessage message(kViewerRacerLine);
    message.AddElement(position);
    message.AddElement(racer.m_firstName);
    message.AddElement(racer.m_lastName);
    message.AddElement(racer.m_carNo);
    // By way of 32 unsigned bits, so that a negative id is not sign-extended where unsigned long
    // has 64: -1 goes out as 4294967295.
    message.AddElement(static_cast<unsigned long>(static_cast<std::uint32_t>(racer.m_txId)));
    message.AddElement(static_cast<unsigned int>(line.shownLaps));
    message.AddElement(line.crossingTime);
    message.AddElement(static_cast<float>(line.lastLap));
    message.AddElement(line.caution);
    message.AddElement(line.restart);
    message.AddElement(static_cast<float>(line.bestLap));
    message.AddElement(static_cast<unsigned long>(static_cast<std::uint32_t>(line.bestLapNo)));
    message.AddElement(static_cast<float>(line.speed));
    // The best lap a second time, straight from the ticks: with three decimals whatever the
    // precision of the line, and present even when no lap is shown.
    message.AddElement(static_cast<float>(RoundToPrecision(line.bestTicks / ticks, 3)));
    message.AddElement(static_cast<float>(RoundToPrecision(line.secondBestTicks / ticks, 3)));
    message.AddElement(line.qualifyingPlace);
    return message;
}

} // namespace

CNDKMessage BuildViewerModeMessage(bool qualify)
{
    CNDKMessage message(kViewerMode);
    message.AddElement(qualify ? 1 : 0);
    return message;
}

CNDKMessage BuildRaceStateMessage(const std::string &className, bool qualify, int state)
{
    CNDKMessage message(kViewerRaceState);
    message.AddElement(className);
    message.AddElement(qualify ? 1 : 0);
    message.AddElement(state);
    return message;
}

const CrossingRecord *FindLastCountedCrossing(const CRaceData &race, std::int32_t txId)
{
    // The first match from the newest end is the latest, so the search stops there. The pointer
    // leads into the log itself, so the mutex must be held for as long as it is used.
    for (auto entry = race.m_crossings.rbegin(); entry != race.m_crossings.rend(); ++entry) {
        if (entry->m_txId == txId && entry->m_bCounted == 1)
            return &*entry;
    }
    return nullptr;
}

CNDKMessage BuildRacerLineMessage(const CRaceData &race, const RacerRecord &racer, int position)
{
    return LineMessage(racer, position, ComputeRacerLine(race, racer));
}

CNDKMessage BuildCrossingLineMessage(const CRaceData &race, const RacerRecord &racer,
                                     const ScoredCrossing &scored, int position, int precision)
{
    RacerLine line;
    line.shownLaps = ShownLaps(race, scored.m_racerLaps);
    line.bestLapNo = scored.m_bestLapNo;
    line.bestTicks = scored.m_bestLap;
    line.secondBestTicks = scored.m_secondBestLap;
    line.qualifyingPlace = scored.m_qualifyingPlace;
    if (scored.m_bHasCounted)
        TakeCountedCrossing(race, line, static_cast<double>(scored.m_countedTime), scored.m_countedLapTicks);
    // Rounded only now, so that the speed has been worked out from the unrounded lap.
    line.lastLap = RoundToPrecision(line.lastLap, precision);
    line.bestLap = RoundToPrecision(line.bestLap, precision);
    line.speed = RoundToPrecision(line.speed, precision);
    // Set outside the test for a counted crossing: these two describe the scored crossing itself,
    // even when no counted one exists.
    line.caution = scored.m_bCaution || scored.m_bCautionScore ? 1 : 0;
    line.restart = scored.m_bRestart;
    return LineMessage(racer, position, line);
}
