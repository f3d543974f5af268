// The flag keys as the race data keeps them: the flags each leaves, its moment among the
// decoder's crossings, and what it marks on the racers, which the rescore gives again at the
// same place among the crossings.

#include "engine/racedata.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

FlagBytes CRaceData::CurrentFlags() const
{
    return {m_bPreStart, m_bCaution, m_bCautionScore, m_bRedFlag, m_bFinish};
}

void CRaceData::SetFlagBytes(const FlagBytes &flags)
{
    m_bPreStart = flags.preStart;
    m_bCaution = flags.caution;
    m_bCautionScore = flags.cautionScore;
    m_bRedFlag = flags.redFlag;
    m_bFinish = flags.finish;
}

std::int64_t CRaceData::NewestDecoderTime() const
{
    std::int64_t newest = FlagTimeline::kBeforeAnyCrossing;
    // Markers and crossings entered by hand are no crossing the decoder sent.
    for (auto entry = m_crossings.rbegin(); entry != m_crossings.rend(); ++entry) {
        if (!entry->IsMarker() && !entry->m_bManual) {
            newest = entry->m_time;
            break;
        }
    }
    if (!m_setAside.Empty())
        newest = std::max(newest, m_setAside.NewestTime());
    return newest;
}

void CRaceData::NoteFlagKey(FlagKey key, const FlagBytes &after)
{
    if (m_bTiming || key == FlagKey::Continue) {
        m_flagKeys.Add({NewestDecoderTime(), key, CurrentFlags()});
        MarkRacersForKey(key, m_crossings.size());
    }
    SetFlagBytes(after);
}

void CRaceData::TakeFlagKey(FlagKey key)
{
    std::lock_guard lock(m_mutex);
    FlagBytes after = CurrentFlags();
    switch (key) {
    case FlagKey::PreStart:
        after = {after.preStart, 0, 0, 0, after.finish};
        break;
    case FlagKey::Green:
    case FlagKey::Continue:
        after = {};
        break;
    case FlagKey::Caution:
        after = {after.preStart, 1, 0, 0, after.finish};
        break;
    case FlagKey::CautionScore:
        after = {after.preStart, 0, 1, 0, after.finish};
        break;
    case FlagKey::RedFlag:
        after = {after.preStart, 0, 0, 1, after.finish};
        break;
    case FlagKey::Finish:
        after.finish = 1;
        break;
    }
    NoteFlagKey(key, after);
}

bool CRaceData::PutFinishMarker()
{
    std::lock_guard lock(m_mutex);
    if (m_bFinish)
        return false;
    const RacerRecord *finished = nullptr;
    for (std::size_t i = 0; i < m_racers.GetCount() && !finished; ++i)
        if (std::as_const(m_racers)[i].m_bFinished)
            finished = &std::as_const(m_racers)[i];
    CrossingArray &log = m_crossings;
    auto before = log.end();
    if (finished) {
        for (auto entry = log.end(); entry != log.begin();) {
            --entry;
            if (entry->m_txId == finished->m_txId) {
                before = entry;
                break;
            }
        }
    }
    const auto at = static_cast<std::size_t>(before - log.begin());
    // The key's moment on the decoder's clock; never before the entry it follows, so that the
    // log stays in time order.
    std::int64_t time = at > 0 ? log[at - 1].m_time : 0;
    if (before == log.end())
        time = std::max(time, NewestDecoderTime());
    log.insert(before, MakeMarker(kFinishMarkerTx, time));
    LogInserted(at);
    TakeFlagKey(FlagKey::Finish);
    return true;
}

void CRaceData::SetFlagState(FlagState state)
{
    std::lock_guard lock(m_mutex);
    if (state == FlagState::Stopped) {
        m_bTiming = 0;
        return;
    }
    FlagBytes after = CurrentFlags();
    FlagKey key = FlagKey::Finish;
    if (state == FlagState::Finish) {
        after.finish = 1;
    } else {
        after = {state == FlagState::PreStart, state == FlagState::Caution, state == FlagState::CautionScore,
                 state == FlagState::RedFlag, after.finish};
        key = state == FlagState::PreStart       ? FlagKey::PreStart
              : state == FlagState::Caution      ? FlagKey::Caution
              : state == FlagState::CautionScore ? FlagKey::CautionScore
              : state == FlagState::RedFlag      ? FlagKey::RedFlag
                                                 : FlagKey::Green;
    }
    NoteFlagKey(key, after);
    m_bTiming = 1;
}

// Only the racers that have crossed are marked: a racer's first crossing comes after every key
// that came before it, live as in the rescore, whose walk meets the keys among the crossings of
// racers it has not met yet.
void CRaceData::MarkRacersForKey(FlagKey key, std::size_t end)
{
    switch (key) {
    case FlagKey::Green: {
        std::vector<std::int32_t> finished;
        m_racers.ChangeMarks([&finished](RacerRecord &racer) {
            if (racer.m_crossingCount == 0)
                return;
            racer.m_bRaceToYellowSeen = 1;
            racer.m_bCountedSinceLeaderLap = 0;
            if (racer.m_bFinished)
                finished.push_back(racer.m_txId);
            racer.m_bFinished = 0;
        });
        for (const std::int32_t txId : finished)
            KeepInQualifyingOrder(m_racers.FindPosition(txId));
        return;
    }
    case FlagKey::Caution:
        m_racers.ChangeMarks([](RacerRecord &racer) {
            if (racer.m_crossingCount > 0)
                racer.m_bRaceToYellowSeen = 1;
        });
        return;
    case FlagKey::CautionScore:
        // Only the racers that have crossed since the leader last led a lap (the leader's
        // crossing included, scanning from the newest) have reached the yellow; the others may
        // still gain a lap while racing back to it.
        m_racers.ChangeMarks([](RacerRecord &racer) { racer.m_bRaceToYellowSeen = 0; });
        for (std::size_t i = std::min(end, m_crossings.size()); i-- > 0;) {
            const CrossingRecord &entry = m_crossings[i];
            const POSITION position = StandingsPosition(entry.m_txId);
            if (!position)
                continue;
            m_racers.At(position).m_bRaceToYellowSeen = 1;
            if (LeadsItsLap(entry))
                break;
        }
        return;
    case FlagKey::Finish:
        m_racers.ChangeMarks([](RacerRecord &racer) { racer.m_bCountedSinceLeaderLap = 0; });
        return;
    case FlagKey::PreStart:
    case FlagKey::RedFlag:
    case FlagKey::Continue:
        return;
    }
}
