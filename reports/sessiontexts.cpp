/*
 * Turns race data into the values reports print and picks entries out of the crossing log. The
 * functions keep no state of their own. Those given the race read its store without locking it
 * themselves, and a returned reference or pointer can lead straight into that store, so it is good
 * only while the store stays unchanged.
 */
#include "reports/sessiontexts.h"

#include "engine/options.h"
#include "engine/texthelpers.h"
#include "platform/cformat.h"

#include <cstring>
#include <ctime>

double TicksToSeconds(std::int64_t ticks)
{
    return static_cast<double>(ticks) / g_TicksPerSecond;
}

double LapSeconds(const CrossingRecord &crossing)
{
    return TicksToSeconds(crossing.m_time - crossing.m_prevTime);
}

std::string SpeedText(double trackLength, double lapSeconds)
{
    std::string text;
    AppendSpeedText(text, trackLength, lapSeconds);
    return text;
}

void AppendSpeedText(std::string &text, double trackLength, double lapSeconds)
{
    // Zero is caught because it would be the divisor. A track length of 0.5 and a lap of 30 s give
    // 0.5 / (30 / 3600), shown as 60.000.
    if (lapSeconds == 0.0)
        text += "---";
    else
        AppendFixed(text, trackLength / (lapSeconds / 3600.0), 3);
}

char *WriteSingleSpeedText(char *out, float trackLength, float lapSeconds)
{
    // The dashes get no terminating null, so the returned end is what bounds the text.
    if (lapSeconds == 0.0f) {
        std::memcpy(out, "---", 3);
        return out + 3;
    }
    // Divided in float and widened only afterwards, so the last digits can differ from those of
    // AppendSpeedText.
    const float speed = trackLength / (lapSeconds / 3600.0f);
    return WriteFixedText(out, static_cast<double>(speed), 3);
}

std::uint32_t ShownLaps(std::uint32_t laps, bool countFirstCross)
{
    if (countFirstCross)
        return laps;
    // The count is unsigned: without the test, 0 - 1 would wrap round to 4294967295.
    return laps > 0 ? laps - 1 : 0;
}

const RacerRecord &NamedRacer(const CRaceData &race, const RacerRecord &racer)
{
    // The fallback returns the argument itself, so a caller must not pass a temporary and keep the
    // reference.
    const POSITION standing = race.m_racers.FindPosition(racer.m_txId);
    return standing ? race.m_racers.At(standing) : racer;
}

bool IsNamed(const RacerRecord &racer)
{
    return !racer.m_carNo.empty() || !racer.m_firstName.empty() || !racer.m_lastName.empty();
}

std::string ClassOrPlaceholder(const std::string &className)
{
    return className.empty() ? std::string("XXXX") : className;
}

std::optional<std::string> RaceDateText(const CRaceData &race, const char *format)
{
    if (!race.m_raceDate.m_valid)
        return std::nullopt;
    struct tm local {};
    // Fills the caller's own struct, where localtime would share one static buffer between
    // threads.
    localtime_r(&race.m_raceDate.m_time, &local);
    return FormatTimeC(format, local);
}

const CrossingRecord *LastCrossingOf(const CRaceData &race, std::int32_t txId, bool countedOnly)
{
    for (auto entry = race.m_crossings.rbegin(); entry != race.m_crossings.rend(); ++entry) {
        if (entry->m_txId == txId && (!countedOnly || entry->m_bCounted))
            return &*entry;
    }
    return nullptr;
}

bool IsListedLap(const CrossingRecord &crossing)
{
    return crossing.m_bCounted && crossing.m_lap >= 2 && !crossing.m_bPreStart && !crossing.m_bCaution &&
           !crossing.m_bRestart && !crossing.m_bDeleted;
}
