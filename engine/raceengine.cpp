#include "engine/raceengine.h"

#include "engine/windowmessages.h"

#include <mutex>
#include <optional>

CRaceEngine::CRaceEngine(CRaceData &race) : m_race(race) {}

CRaceEngine::~CRaceEngine() = default;

RMonitorSerialOutput::~RMonitorSerialOutput() = default;

int CRaceEngine::StartRMonitorSerial(int port)
{
    RMonitorSerialOutput *output = m_rmonSerial.load();
    return output ? output->Start(port) : -1;
}

void CRaceEngine::StopRMonitorSerial()
{
    if (RMonitorSerialOutput *output = m_rmonSerial.load())
        output->Stop();
}

CRaceEngine &TheRaceEngine()
{
    static CRaceEngine engine;
    return engine;
}

void CRaceEngine::InsertCrossing(const CrossingRecord &crossing)
{
    std::lock_guard lock(m_race.Mutex());
    CrossingArray &log = m_race.m_crossings;

    // Walk back from the newest entry to the last one not later than the crossing. Only the
    // same transponder at the same time is the same passing logged already; another car in the
    // same tick is kept, after those logged before it.
    bool logged = false;
    std::optional<std::size_t> afterSameTime;
    std::size_t insertAt = 0;
    for (std::size_t i = log.size(); i-- > 0;) {
        const CrossingRecord &entry = log[i];
        if (entry.m_time > crossing.m_time)
            continue;
        if (entry.m_time < crossing.m_time) {
            insertAt = i + 1;
            break;
        }
        if (entry.m_txId == crossing.m_txId) {
            logged = true;
            break;
        }
        if (!afterSameTime)
            afterSameTime = i + 1;
    }
    if (!logged)
        log.insert(log.begin() + static_cast<std::ptrdiff_t>(afterSameTime.value_or(insertAt)),
                   crossing);

    if (crossing.m_bCounted && crossing.m_lap > m_race.m_highestLap)
        m_race.m_highestLap = crossing.m_lap;
    m_race.RecordLapLeader(crossing);
}

void CRaceEngine::PublishLastCrossing(const CrossingRecord &crossing, const std::atomic<bool> *cancel)
{
    m_lastCrossing.Store(crossing);
    SendAppMessage(g_pMainDlg.load(), WM_LAST_CROSSING, 0, 0, cancel);
}

CrossingRecord CRaceEngine::TakeCrossing(CrossingRecord crossing, const std::atomic<bool> *cancel)
{
    ScoreCrossing(crossing);
    if (crossing.m_bBackupDup)
        return crossing;
    InsertCrossing(crossing);
    if (crossing.m_bCounted && m_race.IsLapLeaderCrossing(crossing))
        m_race.ClearCountedSinceFlag();
    if (crossing.m_bCounted || crossing.m_bPreStart == 1)
        PublishLastCrossing(crossing, cancel);
    return crossing;
}
