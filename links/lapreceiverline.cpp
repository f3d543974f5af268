#include "links/lapreceiverline.h"

#include "engine/liveoutputs.h"
#include "engine/options.h"
#include "engine/texthelpers.h"
#include "platform/cformat.h"

namespace {

constexpr char kStx = 0x02;
constexpr char kEtx = 0x03;

// The racer's latest counted lap in seconds, 0 when he shows no lap yet.
double LastCountedLap(const CRaceData &race, std::int32_t txId)
{
    RacerRecord racer;
    race.m_racers.FindRacer(racer, txId);
    const std::uint32_t shownLaps =
        race.m_bCountFirstCross ? racer.m_laps : (racer.m_laps > 1 ? racer.m_laps - 1 : 0);
    if (shownLaps == 0)
        return 0.0;
    const CrossingArray &log = race.m_crossings;
    for (auto entry = log.rbegin(); entry != log.rend(); ++entry) {
        if (entry->m_txId == txId && entry->m_bCounted == 1) {
            const double seconds =
                static_cast<double>(LiveLapTicks(*entry)) / g_TicksPerSecond.load();
            return RoundToPrecision(seconds, static_cast<int>(g_Precision.load()));
        }
    }
    return 0.0;
}

} // namespace

std::string FormatLapReceiverLine(std::int32_t txId, double lapSeconds)
{
    return kStx + FormatC("%07i", txId) + FormatLapTime7(lapSeconds) + kEtx;
}

std::optional<std::string> LapReceiverLineFor(const CRaceData &race,
                                              const CrossingRecord &crossing)
{
    if (!g_LapReceiverOn || race.m_bCaution || race.m_bCautionScore || race.m_bRedFlag ||
        crossing.m_bCounted != 1)
        return std::nullopt;
    return FormatLapReceiverLine(crossing.m_txId, LastCountedLap(race, crossing.m_txId));
}
