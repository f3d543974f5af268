/*
 * Turns a scored crossing into the text for the lap receiver: LapReceiverLineFor filters the
 * crossing and works out its lap time, then FormatLapReceiverLine frames it.
 */
#include "links/lapreceiverline.h"

#include "engine/liveoutputs.h"
#include "engine/options.h"
#include "engine/texthelpers.h"
#include "platform/cformat.h"

namespace {

constexpr char kStx = 0x02;
constexpr char kEtx = 0x03;

} // namespace

std::string FormatLapReceiverLine(std::int32_t txId, double lapSeconds)
{
    return kStx + FormatC("%07i", txId) + FormatLapTime7(lapSeconds) + kEtx;
}

std::optional<std::string> LapReceiverLineFor(const CRaceData &race, const ScoredCrossing &crossing)
{
    if (!g_LapReceiverOn || race.m_bCaution || race.m_bCautionScore || race.m_bRedFlag ||
        crossing.m_bCounted != 1)
        return std::nullopt;
    const std::uint32_t laps = crossing.m_racerLaps;
    // When the first crossing is not counted as a lap, 3 laps show as 2 and 1 as 0, which leaves
    // the time at 0. The test also keeps 0 laps from wrapping around.
    const std::uint32_t shownLaps = race.m_bCountFirstCross ? laps : (laps > 1 ? laps - 1 : 0);
    double lapSeconds = 0.0;
    if (shownLaps > 0)
        lapSeconds = RoundToPrecision(static_cast<double>(LiveLapTicks(crossing)) / g_TicksPerSecond.load(),
                                      static_cast<int>(g_Precision.load()));
    return FormatLapReceiverLine(crossing.m_txId, lapSeconds);
}
