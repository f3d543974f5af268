// The rules of live scoring that read the race data store: whether a crossing is valid,
// whether it may count as a lap, and the history scans that re-time the first crossing after
// a caution or a restart. The caller holds the race-data mutex. The scans are answered from the
// log's index of each racer's newest entry and the newest caution entries; only a racer back
// from a restart crossing has the log's tail walked, for at most two of the leader's laps.

#include "engine/racedata.h"

#include <algorithm>
#include <optional>

int CRaceData::IsValidCrossing(const CrossingRecord &crossing) const
{
    return crossing.m_bMinTimeOk && crossing.m_bMinPowerOk && !crossing.m_bDeleted &&
                   !crossing.m_bPreStart
               ? 1
               : 0;
}

int CRaceData::CanCountLap(const CrossingRecord &crossing, const RacerRecord &racer, bool finish) const
{
    if (crossing.m_bBackupDup || !crossing.m_bMinTimeOk || !crossing.m_bMinPowerOk ||
        crossing.m_bDeleted)
        return 0;
    // The same passing delivered again (a re-sent decoder record) is already in the log at
    // its time or later.
    for (auto entry = m_crossings.rbegin(); entry != m_crossings.rend(); ++entry) {
        if (entry->m_time < crossing.m_time)
            break;
        if (entry->m_seq == crossing.m_seq)
            return 0;
    }
    if (crossing.m_bCaution && !crossing.m_bCautionScore)
        return 0;
    if (crossing.m_bRestart && !m_bCountRestart)
        return 0;
    if (crossing.m_bPreStart)
        return 0;
    if (finish && racer.m_bFinished)
        return 0;
    if (crossing.m_bCautionScore && racer.m_bRaceToYellowSeen && m_raceToYellow == 1)
        return 0;
    return 1;
}

const LogIndex &CRaceData::IndexOfLog(std::int32_t txId) const
{
    if (!m_logIndex.Agrees(m_crossings, txId))
        m_logIndex.Rebuild(m_crossings);
    return m_logIndex;
}

void CRaceData::LogInserted(std::size_t at)
{
    m_logIndex.Inserted(m_crossings, at);
    m_setAside.Inserted(at, m_crossings[at]);
    if (at + 1 < m_crossings.size())
        LogChangedFrom(at);
}

void CRaceData::LogRemoved(std::size_t at)
{
    m_setAside.Removed(at);
    LogChangedFrom(at);
}

void CRaceData::SetAsideDuplicate(const CrossingRecord &crossing)
{
    m_setAside.Add(crossing, m_crossings.size());
}

void CRaceData::KeepAside(const CrossingRecord &crossing, std::size_t before)
{
    // Logged, the same passing would stand among the entries of its time right before.
    for (std::size_t i = std::min(before, m_crossings.size()); i-- > 0;) {
        const CrossingRecord &entry = m_crossings[i];
        if (entry.IsMarker())
            continue;
        if (entry.m_time < crossing.m_time)
            break;
        if (entry.SamePassing(crossing))
            return;
    }
    if (!m_setAside.Has(crossing))
        m_setAside.Add(crossing, before);
}

bool CRaceData::HasPassing(const CrossingRecord &passing) const
{
    // Only entries of its time or later can be it: a passing sent again as it comes is matched
    // against the few entries at the log's end. Among those, the transponder's entry with its
    // decoder sequence number is it too (a decoder that numbers anew after a restart gives an
    // old number only to a later passing, never met here).
    for (auto entry = m_crossings.rbegin(); entry != m_crossings.rend(); ++entry) {
        if (entry->IsMarker())
            continue;
        if (entry->m_time < passing.m_time)
            break;
        if (entry->SamePassing(passing) ||
            (passing.m_seq != 0 && entry->m_seq == passing.m_seq && !entry->m_bManual &&
             entry->ReadTxId() == passing.ReadTxId()))
            return true;
    }
    return m_setAside.Has(passing);
}

bool CRaceData::IsLate(const CrossingRecord &crossing) const
{
    for (auto entry = m_crossings.rbegin(); entry != m_crossings.rend(); ++entry)
        if (!entry->IsMarker())
            return entry->m_time > crossing.m_time || m_setAside.NewestTime() > crossing.m_time;
    return m_setAside.NewestTime() > crossing.m_time;
}

void CRaceData::LogChangedFrom(std::size_t index)
{
    const std::uint64_t change = m_logChanges.load() + 1;
    m_changedFrom[change % m_changedFrom.size()] = index;
    m_logChanges = change;
}

std::size_t CRaceData::FirstChangeSince(std::uint64_t changes) const
{
    const std::uint64_t now = m_logChanges.load();
    if (now == changes)
        return kNoLogChange;
    if (now < changes || now - changes > m_changedFrom.size())
        return 0;
    std::size_t first = kNoLogChange;
    for (std::uint64_t change = changes + 1; change <= now; ++change)
        first = std::min(first, m_changedFrom[change % m_changedFrom.size()]);
    return first;
}

// Walking back from the newest entry, a caution entry (or a caution-score one while racing to
// yellow) met before or at the racer's own previous entry means a caution came since he last
// crossed; the index tells which comes first without the walk.
bool CRaceData::CautionSinceLastCrossing(std::int32_t txId) const
{
    const LogIndex &index = IndexOfLog(txId);
    const std::optional<std::size_t> caution = index.NewestCaution(m_raceToYellow != 0);
    if (!caution)
        return false;
    const std::optional<std::size_t> previous = index.NewestOf(txId);
    return !previous || *caution >= *previous;
}

bool CRaceData::IsFirstAfterRestart(std::int32_t txId) const
{
    // Only a racer whose previous crossing was a restart one can be on his restart lap; for him
    // the walk back counts the leader's laps since, and stops after two.
    const std::optional<std::size_t> previous = IndexOfLog(txId).NewestOf(txId);
    if (!previous || !m_crossings[*previous].m_bRestart)
        return false;
    const int bound = m_crossings[*previous].m_bManual ? 0 : 1;
    int leaderLaps = 0;
    for (std::size_t i = m_crossings.size() - 1; i > *previous; --i) {
        const CrossingRecord &entry = m_crossings[i];
        if (!entry.m_bRestart && LeadsItsLap(entry) && ++leaderLaps > 1)
            return false; // whatever the racer's previous crossing was, this is no restart lap
    }
    return leaderLaps <= bound;
}
