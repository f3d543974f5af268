#include "links/viewermessages.h"

#include "engine/liveoutputs.h"
#include "engine/options.h"
#include "engine/racedata.h"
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
};

RacerLine ComputeRacerLine(const CRaceData &race, const RacerRecord &racer)
{
    RacerLine line;
    const double ticks = g_TicksPerSecond.load();
    if (race.m_bCountFirstCross)
        line.shownLaps = racer.m_laps;
    else
        line.shownLaps = racer.m_laps > 1 ? racer.m_laps - 1 : 0;

    // Laps that come only from adjustments have no crossing behind them: the crossing values
    // are then 0.
    const CrossingRecord *last = FindLastCountedCrossing(race, racer.m_txId);
    if (last == nullptr)
        return line;
    line.crossingTime = last->m_time / ticks;
    line.caution = last->m_bCaution || last->m_bCautionScore ? 1 : 0;
    line.restart = last->m_bRestart;
    if (line.shownLaps == 0)
        return line;
    line.lastLap = LiveLapTicks(*last) / ticks;
    line.bestLap = racer.m_bestLap / ticks;
    // A lap of no duration has no speed worth showing.
    if (line.lastLap > 0.0)
        line.speed = race.m_trackLength / (line.lastLap / 3600.0);
    return line;
}

int QualifyingPlace(const CRaceData &race, std::int32_t txId)
{
    RacerRecord found;
    return race.FindSortedIndex(found, txId) + 1;
}

CNDKMessage LineMessage(const CRaceData &race, const RacerRecord &racer, int position,
                        const RacerLine &line)
{
    const double ticks = g_TicksPerSecond.load();
    CNDKMessage message(kViewerRacerLine);
    message.AddElement(position);
    message.AddElement(racer.m_firstName);
    message.AddElement(racer.m_lastName);
    message.AddElement(racer.m_carNo);
    message.AddElement(static_cast<unsigned long>(static_cast<std::uint32_t>(racer.m_txId)));
    message.AddElement(static_cast<unsigned int>(line.shownLaps));
    message.AddElement(line.crossingTime);
    message.AddElement(static_cast<float>(line.lastLap));
    message.AddElement(line.caution);
    message.AddElement(line.restart);
    message.AddElement(static_cast<float>(line.bestLap));
    message.AddElement(static_cast<unsigned long>(static_cast<std::uint32_t>(racer.m_bestLapNo)));
    message.AddElement(static_cast<float>(line.speed));
    message.AddElement(static_cast<float>(RoundToPrecision(racer.m_bestLap / ticks, 3)));
    message.AddElement(static_cast<float>(RoundToPrecision(racer.m_secondBestLap / ticks, 3)));
    message.AddElement(QualifyingPlace(race, racer.m_txId));
    return message;
}

}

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
    for (auto entry = race.m_crossings.rbegin(); entry != race.m_crossings.rend(); ++entry) {
        if (entry->m_txId == txId && entry->m_bCounted == 1)
            return &*entry;
    }
    return nullptr;
}

CNDKMessage BuildRacerLineMessage(const CRaceData &race, const RacerRecord &racer, int position)
{
    return LineMessage(race, racer, position, ComputeRacerLine(race, racer));
}

CNDKMessage BuildCrossingLineMessage(const CRaceData &race, const RacerRecord &racer,
                                     const CrossingRecord &scored, int position, int precision)
{
    RacerLine line = ComputeRacerLine(race, racer);
    line.lastLap = RoundToPrecision(line.lastLap, precision);
    line.bestLap = RoundToPrecision(line.bestLap, precision);
    line.speed = RoundToPrecision(line.speed, precision);
    line.caution = scored.m_bCaution || scored.m_bCautionScore ? 1 : 0;
    line.restart = scored.m_bRestart;
    return LineMessage(race, racer, position, line);
}
