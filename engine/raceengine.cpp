#include "engine/raceengine.h"

#include "engine/liveoutputs.h"
#include "engine/windowmessages.h"

#include <algorithm>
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

void CRaceEngine::QueueRMonitorSerialLine(const std::string &line)
{
    if (RMonitorSerialOutput *output = m_rmonSerial.load())
        output->QueueLine(line);
}

void CRaceEngine::ClearRMonitorSerialQueues()
{
    if (RMonitorSerialOutput *output = m_rmonSerial.load())
        output->ClearQueues();
}

namespace {

bool SameFlags(const CrossingRecord &a, const CrossingRecord &b)
{
    return a.m_bPreStart == b.m_bPreStart && a.m_bCaution == b.m_bCaution &&
           a.m_bCautionScore == b.m_bCautionScore && a.m_bRestart == b.m_bRestart;
}

// Whether live scoring of the crossing logged at the index, before later entries, may differ
// from scoring the log in time order. It does not when the later entries are other racers'
// passings under the same flags: their history scans, and the crossing's own, then find the
// same whichever came first. It may when the racer has a later passing (his laps were timed
// without this one), when a marker or another flag state lies between (the scans and the
// finish differ), when a later passing has the sequence number of this one that did not count
// (live scoring takes it for a passing sent again), when his passing before was a restart one
// (the restart scan counts the leader's laps since), when it is earlier than the race start,
// or when its lap's leader is not known. And it may for what live scoring marks on the racers:
// when a flag key came after it was made, when it was made racing to the yellow, or when it
// counted and either it or a later counted passing completed its lap first (the marks of a lap
// counted since the leader's are cleared there).
bool ChangesWhatCameLater(const CRaceData &race, std::size_t index)
{
    const CrossingArray &log = race.m_crossings;
    const CrossingRecord &crossing = log[index];
    if (race.m_flagKeys.KeyAtOrAfter(crossing.m_time) || (crossing.m_bCautionScore && race.m_raceToYellow != 0))
        return true;
    const bool leads = crossing.m_bCounted && race.IsLapLeaderCrossing(crossing);
    for (std::size_t i = index + 1; i < log.size(); ++i) {
        const CrossingRecord &later = log[i];
        if (later.m_txId == crossing.m_txId || later.IsMarker() || !SameFlags(later, crossing) ||
            (later.m_seq == crossing.m_seq && !crossing.m_bCounted))
            return true;
        if (crossing.m_bCounted && later.m_bCounted && (leads || race.IsLapLeaderCrossing(later)))
            return true;
    }
    for (std::size_t i = index; i-- > 0;) {
        if (log[i].m_txId == crossing.m_txId) {
            if (log[i].m_bRestart && !crossing.m_bRestart)
                return true;
            break;
        }
    }
    if (!crossing.m_bCounted)
        return false;
    if (crossing.m_time < race.m_raceStartTicks)
        return true;
    return crossing.m_lap > 0 && crossing.m_lap <= race.m_lapLeaders.size() &&
           race.m_lapLeaders[crossing.m_lap - 1].m_txId == kCounterMarkerTx;
}

} // namespace

namespace {

// The pass of the reader thread that runs now, if any.
thread_local CRaceEngine::ReaderPass *t_readerPass = nullptr;

} // namespace

CRaceEngine::ReaderPass::ReaderPass(CRaceEngine &engine)
    : m_engine(engine), m_hold(engine.m_race.Mutex(), std::defer_lock),
      m_outer(t_readerPass)
{
    t_readerPass = this;
}

CRaceEngine::ReaderPass::~ReaderPass()
{
    t_readerPass = m_outer;
    if (m_hold.owns_lock())
        m_hold.unlock();
    for (const ScoredCrossing &crossing : m_toPublish)
        m_engine.PublishLastCrossing(crossing, m_cancel);
}

CRaceEngine::LogPlace CRaceEngine::InsertCrossing(const CrossingRecord &crossing)
{
    std::lock_guard lock(m_race.Mutex());
    CrossingArray &log = m_race.m_crossings;

    // Walk back from the newest entry to the last one not later than the crossing. Only the
    // same transponder at the same time is the same passing logged already; another car in the
    // same tick is kept, after those logged before it. A finish marker of that tick stands at
    // the moment of the key, which came after every crossing of its tick.
    bool logged = false;
    std::optional<std::size_t> afterSameTime;
    std::size_t insertAt = 0;
    for (std::size_t i = log.size(); i-- > 0;) {
        const CrossingRecord &entry = log[i];
        if (entry.m_time > crossing.m_time || (entry.m_time == crossing.m_time && entry.m_txId == kFinishMarkerTx))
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
    const std::size_t at = afterSameTime.value_or(insertAt);
    if (!logged) {
        log.insert(log.begin() + static_cast<std::ptrdiff_t>(at), crossing);
        m_race.LogInserted(at);
    }

    if (crossing.m_bCounted && crossing.m_lap > m_race.m_highestLap)
        m_race.m_highestLap = crossing.m_lap;
    m_race.RecordLapLeader(crossing);
    if (logged)
        return LogPlace::AlreadyLogged;
    // After every logged entry but before a key that came after it was made (the newest time
    // the key met was one set aside): the key's effect on the racers came too early.
    if (at + 1 == log.size())
        return m_race.m_flagKeys.KeyAtOrAfter(crossing.m_time) ? LogPlace::ChangesLater : LogPlace::Newest;
    return ChangesWhatCameLater(m_race, at) ? LogPlace::ChangesLater : LogPlace::AmongLater;
}

std::optional<CrossingRecord> CRaceEngine::LoggedEntryOf(const CrossingRecord &crossing) const
{
    std::lock_guard lock(m_race.Mutex());
    const CrossingArray &log = m_race.m_crossings;
    for (auto entry = log.rbegin(); entry != log.rend(); ++entry)
        if (entry->m_time == crossing.m_time && entry->m_txId == crossing.m_txId)
            return *entry;
    return std::nullopt;
}

void CRaceEngine::PublishLastCrossing(const ScoredCrossing &crossing, const std::atomic<bool> *cancel)
{
    m_lastCrossing.Store(crossing);
    std::unique_lock lock(m_published.mutex);
    const std::uint64_t number = ++m_published.count;
    m_published.ring[number % Published::kKept] = {number, crossing};
    MessageTarget *window = m_crossingTarget.load();
    const auto wParam = static_cast<WPARAM>(number);
    if (m_published.late.Pending()) {
        // The window is still busy with an earlier one: this one waits in its queue after it.
        lock.unlock();
        SendAppMessageWithin(window, WM_LAST_CROSSING, wParam, 0, std::chrono::milliseconds(0), nullptr, cancel);
        return;
    }
    LateReply late;
    lock.unlock();
    SendAppMessageWithin(window, WM_LAST_CROSSING, wParam, 0, kWindowWait, &late, cancel);
    if (late.Pending()) {
        lock.lock();
        m_published.late = late;
    }
}

std::optional<ScoredCrossing> CRaceEngine::PublishedCrossing(WPARAM number) const
{
    if (number == 0)
        return WithRacerFigures(m_lastCrossing.Load());
    std::lock_guard lock(m_published.mutex);
    const auto &kept = m_published.ring[number % Published::kKept];
    if (kept.first != number)
        return std::nullopt;
    return kept.second;
}

ScoredCrossing CRaceEngine::WithRacerFigures(const CrossingRecord &crossing) const
{
    ScoredCrossing scored(crossing);
    const POSITION position = m_race.m_racers.FindPosition(crossing.m_txId);
    if (!position)
        return scored;
    const RacerRecord &racer = m_race.m_racers.At(position);
    scored.m_racerLaps = racer.m_laps;
    scored.m_bestLapNo = racer.m_bestLapNo;
    scored.m_totalTime = racer.m_totalTime;
    scored.m_bestLap = racer.m_bestLap;
    scored.m_secondBestLap = racer.m_secondBestLap;
    scored.m_place = m_race.m_racers.IndexOf(position) + 1;
    scored.m_qualifyingPlace = m_race.m_sortedRacers.IndexOf(m_race.m_sortedRacers.FindPosition(crossing.m_txId)) + 1;
    const CrossingRecord *counted = crossing.m_bCounted ? &crossing : nullptr;
    // A racer who never counted a lap has no counted crossing to look for.
    if (!counted && racer.m_countedLaps > 0) {
        const CrossingArray &log = m_race.m_crossings;
        for (auto entry = log.rbegin(); entry != log.rend() && !counted; ++entry)
            if (entry->m_txId == crossing.m_txId && entry->m_bCounted == 1)
                counted = &*entry;
    }
    if (counted) {
        scored.m_bHasCounted = 1;
        scored.m_countedTime = counted->m_time;
        scored.m_countedLapTicks = LiveLapTicks(*counted);
    }
    return scored;
}

ScoredCrossing CRaceEngine::TakeCrossing(CrossingRecord crossing, const std::atomic<bool> *cancel)
{
    ReaderPass *pass = t_readerPass && &t_readerPass->m_engine == this ? t_readerPass : nullptr;
    std::unique_lock<NamedMutex> hold(m_race.Mutex(), std::defer_lock);
    if (pass) {
        if (!pass->m_hold.owns_lock())
            pass->m_hold.lock();
        pass->m_cancel = cancel;
    } else {
        hold.lock();
    }
    const bool publish = TakeIntoLog(crossing);
    // The figures go out with the crossing; one that does not go out needs none.
    const ScoredCrossing scored = publish ? WithRacerFigures(crossing) : ScoredCrossing(crossing);
    if (publish) {
        if (pass) {
            pass->m_toPublish.push_back(scored);
        } else {
            hold.unlock();
            PublishLastCrossing(scored, cancel);
        }
    }
    return scored;
}

std::optional<CRaceEngine::LogPlace> CRaceEngine::ScoreAndLog(CrossingRecord &crossing)
{
    // A passing the session has, resent or read back, changes nothing and counts for nothing.
    if (m_race.HasPassing(crossing)) {
        crossing.m_bCounted = 0;
        return std::nullopt;
    }
    const bool late = m_race.IsLate(crossing);
    ScoreCrossing(crossing, m_race.m_flagKeys.FlagsAt(crossing.m_time, m_race.CurrentFlags()));
    // Only a crossing in time order is judged a duplicate as it comes; a late one goes into
    // the log by its time for the rescore to judge, as it would the same crossings in order.
    if (crossing.m_bBackupDup && !late) {
        m_race.SetAsideDuplicate(crossing);
        return std::nullopt;
    }
    const LogPlace place = InsertCrossing(crossing);
    if (!NeedsRescore(crossing, place) && crossing.m_bCounted && m_race.IsLapLeaderCrossing(crossing))
        m_race.ClearCountedSinceFlag();
    return place;
}

bool CRaceEngine::NeedsRescore(const CrossingRecord &crossing, LogPlace place)
{
    return crossing.m_bBackupDup || place == LogPlace::ChangesLater || place == LogPlace::AlreadyLogged;
}

bool CRaceEngine::TakeIntoLog(CrossingRecord &crossing)
{
    const std::optional<LogPlace> logged = ScoreAndLog(crossing);
    if (!logged)
        return false;
    const LogPlace place = *logged;
    if (NeedsRescore(crossing, place)) {
        // Live scoring judged the crossing after the later ones and the later ones without it;
        // only a rescore of the log in time order scores both as they happened.
        m_race.Rescore(false);
        if (place == LogPlace::AlreadyLogged)
            return false;
        const std::optional<CrossingRecord> logged = LoggedEntryOf(crossing);
        if (!logged) {
            // The rescore found the same passing read from the racer's other transponder.
            crossing.m_bBackupDup = 1;
            crossing.m_bCounted = 0;
            return false;
        }
        crossing = *logged;
    }
    return crossing.m_bCounted || crossing.m_bPreStart == 1;
}

CRaceEngine::RecoveryStart CRaceEngine::RecoveryStartNow() const
{
    RecoveryStart began;
    std::lock_guard lock(m_race.Mutex());
    began.keys = m_race.m_flagKeys.Count();
    began.finishMarkers = static_cast<std::size_t>(
        std::count_if(m_race.m_crossings.begin(), m_race.m_crossings.end(),
                      [](const CrossingRecord &entry) { return entry.m_txId == kFinishMarkerTx; }));
    return began;
}

namespace {

// The finish markers after the first `kept` came with the key during the recovery, so after
// every crossing the decoder had stored: each goes no earlier than just after the newest of
// them, and stays before the entry that follows it, so that the log stays in time order.
void PutKeyMarkersAfter(CRaceData &race, std::size_t kept, std::int64_t newestStored)
{
    CrossingArray &log = race.m_crossings;
    std::size_t seen = 0;
    for (std::size_t i = 0; i < log.size(); ++i) {
        CrossingRecord &entry = log[i];
        if (entry.m_txId != kFinishMarkerTx || seen++ < kept || entry.m_time > newestStored)
            continue;
        std::int64_t time = newestStored + 1;
        if (i + 1 < log.size())
            time = std::min(time, log[i + 1].m_time);
        if (time > entry.m_time) {
            entry.m_time = time;
            race.LogChangedFrom(i);
        }
    }
}

} // namespace

void CRaceEngine::TakeStoredCrossings(std::vector<CrossingRecord> crossings, const RecoveryStart &began)
{
    if (crossings.empty())
        return;
    ReaderPass *pass = t_readerPass && &t_readerPass->m_engine == this ? t_readerPass : nullptr;
    std::unique_lock<NamedMutex> hold(m_race.Mutex(), std::defer_lock);
    if (pass) {
        if (!pass->m_hold.owns_lock())
            pass->m_hold.lock();
    } else {
        hold.lock();
    }
    std::stable_sort(crossings.begin(), crossings.end(),
                     [](const CrossingRecord &a, const CrossingRecord &b) { return a.m_time < b.m_time; });
    PutKeyMarkersAfter(m_race, began.finishMarkers, crossings.back().m_time);
    m_race.m_flagKeys.MoveAfter(began.keys, crossings.back().m_time);
    bool rescore = false;
    for (CrossingRecord &crossing : crossings) {
        const std::optional<LogPlace> place = ScoreAndLog(crossing);
        rescore = rescore || (place && NeedsRescore(crossing, *place));
    }
    if (rescore)
        m_race.Rescore(false);
}
