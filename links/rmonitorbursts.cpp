// The records and bursts of the RMonitor feed, and the walks of the standings and the
// qualifying order that find which positions to send again.

#include "links/rmonitorfeed.h"

#include "engine/liveoutputs.h"
#include "engine/options.h"
#include "engine/raceengine.h"
#include "engine/scoredcrossing.h"
#include "links/rmonitorrecords.h"
#include "platform/cformat.h"

#include <chrono>
#include <ctime>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// How long a burst waits for the race data before it leaves out the racers' records.
constexpr auto kBurstRaceDataWait = 100ms;
const char *const kNationality = "N/A";
constexpr int kClassNo = 1;
constexpr int kRunNo = 1;

// The range of indices to send again when the racer at `first` (1-based) has just moved
// there: down to where he stood when the order was last sent (its mark), and the order now
// becomes the one last sent. A racer who came into the order since counts as coming from its
// end; without a mark (none yet, or the order was emptied or built anew since) nothing tells
// where anyone stood, so the whole order from his place on is sent.
bool MovedRange(RacerList &order, std::uint64_t &mark, int first, std::size_t &from, std::size_t &last)
{
    const std::size_t count = order.GetCount();
    if (count == 0)
        return false;
    if (first < 1) {
        from = 0;
        last = count - 1;
        return true;
    }
    if (static_cast<std::size_t>(first) > count)
        return false;
    from = static_cast<std::size_t>(first) - 1;
    last = order.IndexAtMark(order.FindIndex(from), mark).value_or(count - 1);
    mark = order.MarkOrder();
    return true;
}

} // namespace

void CRMonitorFeed::YieldUnlessHeld()
{
    if (!m_holdingSends)
        std::this_thread::yield();
}

void CRMonitorFeed::SendRMonitorCompetitor(const std::string &carNo, std::int32_t txId,
                                           const std::string &firstName,
                                           const std::string &lastName,
                                           const std::string &nationality, int classNo,
                                           const std::string &misc)
{
    const std::string registration = RMonitorRegistration(txId, carNo);
    SendRMonitorLine(RMonitorCompetitorRecord(registration, carNo, txId, firstName, lastName,
                                              nationality, classNo));
    YieldUnlessHeld();
    SendRMonitorLine(RMonitorCompRecord(registration, carNo, firstName, lastName, nationality,
                                        misc));
    YieldUnlessHeld();
}

void CRMonitorFeed::SendRMonitorRunInfo(int runNo, const std::string &runText)
{
    SendRMonitorLine(RMonitorRunRecord(runNo, runText, m_race.m_bRMonPractice != 0));
    YieldUnlessHeld();
}

void CRMonitorFeed::SendRMonitorClassInfo(int classNo, const std::string &className)
{
    SendRMonitorLine(RMonitorClassRecord(classNo, className));
    YieldUnlessHeld();
}

void CRMonitorFeed::SendRMonitorSetting(const std::string &name, const std::string &value)
{
    SendRMonitorLine(RMonitorSettingRecord(name, value));
    YieldUnlessHeld();
}

void CRMonitorFeed::SendRMonitorTrackName(const std::string &value)
{
    SendRMonitorSetting("TRACKNAME", value);
}

void CRMonitorFeed::SendRMonitorTrackLength(const std::string &value)
{
    SendRMonitorSetting("TRACKLENGTH", value);
}

void CRMonitorFeed::SendRMonitorHeartbeat(int lapsToGo, const std::string &timeToGo,
                                          const std::string &timeOfDay,
                                          const std::string &raceTime)
{
    SendRMonitorLine(RMonitorHeartbeatRecord(lapsToGo, timeToGo, timeOfDay, raceTime,
                                             RMonitorStatusText(m_race)));
    YieldUnlessHeld();
}

void CRMonitorFeed::SendRMonitorRaceInfo(int position, const std::string &registration, int laps,
                                         const std::string &totalTime)
{
    SendRMonitorLine(RMonitorRaceRecord(position, registration, laps, totalTime));
    YieldUnlessHeld();
}

void CRMonitorFeed::SendRMonitorQualInfo(int place, const std::string &registration,
                                         int bestLapNo, const std::string &bestLapTime)
{
    SendRMonitorLine(RMonitorQualRecord(place, registration, bestLapNo, bestLapTime));
    YieldUnlessHeld();
}

void CRMonitorFeed::SendRMonitorPassing(const std::string &registration,
                                        const std::string &lapTime, const std::string &totalTime)
{
    if (!AnyOutputOn())
        return;
    SendRMonitorLine(RMonitorPassingRecord(registration, lapTime, totalTime));
    YieldUnlessHeld();
}

void CRMonitorFeed::SendRMonitorCompetitors()
{
    std::lock_guard lock(m_race.Mutex());
    for (std::size_t i = 0; i < m_race.m_racers.GetCount(); ++i) {
        RacerRecord &racer = m_race.m_racers[i];
        SendRMonitorCompetitor(racer.m_carNo, racer.m_txId, racer.m_firstName, racer.m_lastName,
                               kNationality, kClassNo, racer.m_misc);
        // Announced now: his first crossing need not announce him again. A racer can be in
        // the standings already when a session opens, when the decoder's first crossing came
        // in between.
        racer.m_bRMonitorSent = 1;
    }
}

void CRMonitorFeed::SendRMonitorRaceInfoAll(int firstPosition)
{
    if (!AnyOutputOn())
        return;
    std::lock_guard lock(m_race.Mutex());
    SendRaceInfoFrom(firstPosition);
}

void CRMonitorFeed::SendRaceInfoFrom(int firstPosition)
{
    RacerList &racers = m_race.m_racers;
    std::size_t from = 0;
    std::size_t last = 0;
    if (!MovedRange(racers, m_rmonRaceMark, firstPosition, from, last))
        return;
    const bool countFirstCross = m_race.m_bCountFirstCross != 0;
    for (std::size_t k = from; k <= last && k < racers.GetCount(); ++k) {
        const RacerRecord &racer = racers[k];
        SendRMonitorRaceInfo(static_cast<int>(k) + 1,
                             RMonitorRegistration(racer.m_txId, racer.m_carNo),
                             static_cast<int>(RMonitorShownLaps(racer.m_laps, countFirstCross)),
                             RMonitorTicksTime(racer.m_totalTime));
    }
}

void CRMonitorFeed::SendRMonitorQualInfoAll(int firstPlace)
{
    if (!AnyOutputOn())
        return;
    std::lock_guard lock(m_race.Mutex());
    SendQualInfoFrom(firstPlace);
}

void CRMonitorFeed::SendQualInfoFrom(int firstPlace)
{
    RacerArray &order = m_race.m_sortedRacers;
    std::size_t from = 0;
    std::size_t last = 0;
    if (!MovedRange(order, m_rmonQualMark, firstPlace, from, last))
        return;
    if (!m_race.m_bTiming)
        return;
    for (std::size_t k = from; k <= last && k < order.GetSize(); ++k) {
        const RacerRecord &racer = order[k];
        SendRMonitorQualInfo(static_cast<int>(k) + 1,
                             RMonitorRegistration(racer.m_txId, racer.m_carNo), racer.m_bestLapNo,
                             RMonitorTicksTime(racer.m_bestLap));
    }
}

void CRMonitorFeed::RebuildQualifyingOrder()
{
    m_race.RebuildQualifyingOrder();
}

std::string CRMonitorFeed::SessionRunText() const
{
    std::lock_guard lock(m_race.Mutex());
    if (!m_race.m_raceDate.m_valid)
        return {};
    std::tm local{};
    localtime_r(&m_race.m_raceDate.m_time, &local);
    return ClassName() + "-" + FormatTimeC("%I:%M%p", local);
}

std::string CRMonitorFeed::ClassName() const
{
    std::lock_guard lock(m_race.Mutex());
    return m_race.m_strClass;
}

void CRMonitorFeed::SendHeaderRecords(const std::string &runText)
{
    const std::string className = ClassName();
    SendRMonitorRunInfo(kRunNo, runText);
    SendRMonitorTrackName(g_OrgName.empty() ? "N/A" : g_OrgName);
    SendRMonitorTrackLength(FormatC("%.3f", static_cast<double>(m_race.m_trackLength.load())));
    SendRMonitorClassInfo(kClassNo, className);
}

void CRMonitorFeed::ResendRMonitorHeader()
{
    if (!AnyOutputOn())
        return;
    SendHeaderRecords(ClassName());
    SendRMonitorRaceInfoAll(0);
    SendRMonitorQualInfoAll(0);
}

void CRMonitorFeed::SendOpeningBurst()
{
    // Until the burst ends, lines go to the new client alone (and to the serial line).
    m_bRMonOpening = 1;
    SendRMonitorInit();
    if (AnyOutputOn()) {
        SendHeaderRecords(SessionRunText());
        TimedLock lock(m_race.Mutex(), kBurstRaceDataWait);
        if (lock) {
            SendRMonitorCompetitors();
            SendRMonitorRaceInfoAll(0);
            SendRMonitorQualInfoAll(0);
        }
    }
    m_bRMonOpening = 0;
}

void CRMonitorFeed::SendRMonitorSessionStart()
{
    if (!AnyOutputOn())
        return;
    SendRMonitorInit();
    SendHeaderRecords(SessionRunText());
    SendRMonitorCompetitors();
    SendRMonitorRaceInfoAll(0);
    SendRMonitorQualInfoAll(0);
}

void CRMonitorFeed::SendRMonitorRefresh()
{
    if (!AnyOutputOn())
        return;
    SendHeaderRecords(SessionRunText());
    TimedLock lock(m_race.Mutex(), kBurstRaceDataWait);
    if (!lock)
        return;
    SendRMonitorCompetitors();
    SendRMonitorRaceInfoAll(0);
    SendRMonitorQualInfoAll(0);
}

void CRMonitorFeed::SendRMonitorCrossingRecords(const ScoredCrossing &crossing, RacerRecord &racer,
                                               int place)
{
    const double lapSeconds =
        crossing.m_bHasCounted ? static_cast<double>(crossing.m_countedLapTicks) / g_TicksPerSecond : 0.0;

    // The crossing's records go to each client in one piece: one hand-over to each slot's
    // worker rather than one per record.
    HoldClientSends hold(*this);
    if (racer.m_bRMonitorSent == 0) {
        racer.m_bRMonitorSent = 1;
        SendRMonitorCompetitor(racer.m_carNo, racer.m_txId, racer.m_firstName, racer.m_lastName,
                               kNationality, kClassNo, racer.m_misc);
    }
    SendRMonitorPassing(RMonitorRegistration(racer.m_txId, racer.m_carNo), RMonitorTime(lapSeconds),
                        RMonitorTicksTime(crossing.m_totalTime));
    if (!AnyOutputOn())
        return;
    SendRaceInfoFrom(place);
    // His place in the qualifying order, which is a list of its own.
    const RacerArray &order = m_race.m_sortedRacers;
    SendQualInfoFrom(order.IndexOf(order.FindPosition(crossing.m_txId)) + 1);
}
