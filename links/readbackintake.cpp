#include "links/readbackintake.h"

#include "engine/racedata.h"
#include "links/decoderlink.h"

#include <algorithm>
#include <limits>

namespace {

// How long the session's end waits between two looks at a read-back it lets finish: the poll's
// pace, which asks again and gives up what does not come.
constexpr std::chrono::milliseconds kCloseWaitStep{1000};

// The time of the session's newest crossing, when it has one.
std::optional<std::int64_t> NewestCrossingTime(const CRaceData &race)
{
    std::lock_guard lock(race.Mutex());
    const auto &log = race.m_crossings;
    const auto latest = std::max_element(log.begin(), log.end(), [](const CrossingRecord &a, const CrossingRecord &b) {
        return a.m_time < b.m_time;
    });
    if (latest == log.end())
        return std::nullopt;
    return latest->m_time;
}

} // namespace

ReadBackIntake::ReadBackIntake(CRaceEngine &engine, CDecoderLink &link) : m_engine(engine), m_link(link) {}

bool ReadBackIntake::ReadingBack() const
{
    return Recovering() && m_link.DecoderType() == DecoderZarn;
}

void ReadBackIntake::SetRecovering(bool recovering)
{
    {
        std::lock_guard lock(m_endedMutex);
        m_engine.m_bRecovering = recovering ? 1 : 0;
    }
    m_ended.notify_all();
}

void ReadBackIntake::BeginSession(std::uint32_t firstOfSession)
{
    m_readBack.Abandon();
    m_refusingLive = false;
    {
        std::lock_guard lock(m_heldMutex);
        m_held.Reset(firstOfSession);
    }
    SetRecovering(false);
}

void ReadBackIntake::BeginRecovery(bool readBack, std::uint32_t next)
{
    m_readBack.Abandon();
    m_refusingLive = false;
    {
        std::lock_guard lock(m_heldMutex);
        m_held.Reset(next);
        m_liveHeld.Reset(0);
    }
    if (readBack) {
        // The stored crossings are scored under the flag that was out when the program stopped,
        // and go before a finish marker put from now on. The decoder's crossing numbered before
        // the next one is made after the session's newest only when its numbering began again.
        m_recoveryStart = m_engine.RecoveryStartNow();
        m_readBack.Start(next, NewestCrossingTime(m_engine.RaceData()));
    }
    SetRecovering(true);
    if (readBack)
        m_link.RequestZarnRange();
}

void ReadBackIntake::EndRecovery()
{
    m_readBack.Abandon();
    SetRecovering(false);
}

void ReadBackIntake::Taken(std::uint32_t sequence)
{
    std::lock_guard lock(m_heldMutex);
    if (ReadingBack()) {
        m_held.Add(sequence);
        m_liveHeld.Add(sequence);
    } else {
        m_held.AddThrough(sequence);
    }
}

std::uint32_t ReadBackIntake::Counter() const
{
    std::lock_guard lock(m_heldMutex);
    const std::uint32_t first = m_held.FirstLacking();
    return first > 0 ? first - 1 : 0;
}

ZarnReadBack::Sorted ReadBackIntake::Sort(const CrossingWords &crossing, bool resent)
{
    if (!resent && m_refusingLive.load())
        return ZarnReadBack::Sorted::Dropped;
    // Every crossing asks: outside a recovery without waiting for a mutex.
    if (!ReadingBack())
        return ZarnReadBack::Sorted::NotRunning;
    return m_readBack.Sort(crossing, resent);
}

void ReadBackIntake::TakeRange(std::uint32_t count, std::uint32_t first)
{
    m_readBack.TakeRange(count, first);
    Continue();
}

void ReadBackIntake::Continue(bool wholeBatch)
{
    while (ReadingBack()) {
        const ZarnReadBack::Work work = m_readBack.Next(wholeBatch);
        if (work.renumberedFrom)
            Renumbered(*work.renumberedFrom);
        if (!work.gone.empty()) {
            std::lock_guard lock(m_heldMutex);
            for (const auto &[first, last] : work.gone)
                m_held.AddRange(first, last);
        }
        // The requests first, so that the decoder is not kept waiting while the batch goes in.
        if (work.askRange)
            m_link.RequestZarnRange();
        for (const std::uint32_t sequence : work.asks)
            m_link.RequestZarnResend(sequence);
        TakeStoredBatch(work.stored);
        if (work.finished) {
            Ended(work.through);
            return;
        }
        if (work.stored.empty())
            return;
        // Its end may have waited for this batch.
        m_readBack.BatchIn();
        wholeBatch = false;
    }
}

void ReadBackIntake::TakeStoredBatch(const std::vector<CrossingWords> &batch)
{
    if (batch.empty())
        return;
    std::vector<CrossingRecord> crossings;
    crossings.reserve(batch.size());
    for (const CrossingWords &words : batch) {
        std::optional<CrossingRecord> crossing = m_link.TimedCrossingRecord(words);
        // Of a numbering begun again, what came before the session's newest crossing is of an
        // earlier session.
        if (crossing && m_readBack.OfTheSession(crossing->m_time))
            crossings.push_back(*crossing);
    }
    m_engine.TakeStoredCrossings(std::move(crossings), m_recoveryStart);
    std::lock_guard lock(m_heldMutex);
    for (const CrossingWords &words : batch)
        m_held.Add(words.seq);
}

void ReadBackIntake::Renumbered(std::uint32_t first)
{
    // The session's crossings go on in the decoder's new numbering: those before its first held
    // are none of the session's, and the live ones taken so far are held in it.
    std::lock_guard lock(m_heldMutex);
    m_held.Reset(first);
    if (m_liveHeld.FirstLacking() > 0)
        m_held.AddRange(0, m_liveHeld.FirstLacking() - 1);
    m_liveHeld.ForEachRun([this](std::uint32_t from, std::uint32_t to) { m_held.AddRange(from, to); });
}

void ReadBackIntake::Ended(std::uint32_t through)
{
    {
        // What it gave up up to there stays lacking: live crossings after it pass over nothing
        // before it.
        std::lock_guard lock(m_heldMutex);
        m_held.Saw(through);
    }
    SetRecovering(false);
}

void ReadBackIntake::Close(const Waiting &waiting)
{
    if (!ReadingBack())
        return;
    m_refusingLive = true;
    m_readBack.Close();
    if (!m_link.IsOpen())
        m_readBack.GiveUpAll();
    Continue(true);
    while (ReadingBack()) {
        if (waiting)
            waiting(m_readBack.ToCome());
        {
            std::unique_lock lock(m_endedMutex);
            if (m_ended.wait_for(lock, kCloseWaitStep, [this] { return !ReadingBack(); }))
                return;
        }
        Poll();
        // The reader writes what the poll asks again after its pass; a reader gone (the link
        // lost) leaves it to this thread.
        Continue(true);
    }
}

void ReadBackIntake::Poll()
{
    if (m_readBack.Poll())
        m_link.ReportSequenceGap();
}

std::optional<std::uint32_t> ReadBackIntake::KeyMoment() const
{
    if (!ReadingBack())
        return std::nullopt;
    return m_readBack.LiveAfterKeyFrom();
}

std::uint32_t ReadBackIntake::MadeAfterKeyFrom(std::uint32_t keyMoment) const
{
    if (keyMoment != 0)
        return keyMoment;
    // Before any live crossing: the first that came live is the first after the key.
    const std::uint32_t firstLive = m_readBack.FirstLive();
    return firstLive != 0 ? firstLive : std::numeric_limits<std::uint32_t>::max();
}
