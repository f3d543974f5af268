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
    return FormatC(lapsFormat, static_cast<long long>(racer.m_laps) - static_cast<long long>(reference.m_laps));
}
