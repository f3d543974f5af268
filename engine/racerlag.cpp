/*
 * Formats a racer's figures as text: his gap as a time on equal laps and as laps otherwise, and
 * his own lap count.
 */
#include "engine/racerlag.h"

#include "engine/options.h"
#include "engine/texthelpers.h"
#include "platform/cformat.h"

std::string LagText(const RacerRecord &reference, const RacerRecord &racer, unsigned precision,
                    const char *lapsFormat, double ticksPerSecond)
{
    if (ticksPerSecond == 0.0)
        ticksPerSecond = g_TicksPerSecond.load();
    if (racer.m_laps == reference.m_laps)
        return FormatElapsed(static_cast<double>(reference.m_totalTime - racer.m_totalTime) / ticksPerSecond,
                             precision);
    // Widened before subtracting so that the result can be negative: 3 laps against 5 gives -2.
    return FormatC(lapsFormat, static_cast<long long>(racer.m_laps) - static_cast<long long>(reference.m_laps));
}

std::string ShownLapsText(const RacerRecord &racer, bool countFirstCross)
{
    // Without this, no laps and an uncounted first crossing would show -1.
    if (racer.m_laps == 0)
        return "0";
    const std::uint32_t shown = countFirstCross ? racer.m_laps : racer.m_laps - 1;
    return FormatC(racer.m_adjust != 0 ? "%i*" : "%i", static_cast<int>(shown));
}
