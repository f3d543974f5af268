// What the decoder link does for the read-back of a ZARN recovery: the stored crossings put in
// by batches, the requests written, and the end when the session ends first.

#include "links/decoderlink.h"

#include "engine/options.h"
#include "engine/raceengine.h"

#include <algorithm>
#include <limits>

namespace {

// How long STOP waits between two looks at a read-back it lets finish: the poll's pace, which
// asks again and gives up what does not come.
constexpr std::chrono::milliseconds kCloseWaitStep{1000};

} // namespace

void CDecoderLink::ContinueReadBack(bool wholeBatch)
{
    if (!m_readBack.Running())
        return;
    const ZarnReadBack::Work work = m_readBack.Next(wholeBatch);
    TakeStoredBatch(work.stored);
    if (work.askRange)
        RequestZarnRange();
    for (const std::uint32_t sequence : work.asks)
        RequestZarnResend(sequence);
    if (work.finished) {
        m_race.m_loggedSeq = std::max(m_race.m_loggedSeq.load(), m_readBack.SessionHasBefore() - 1);
        // The recovery file keeps them fetchable for as long as the session lasts, a kill too.
        if (work.missingFrom && (m_race.m_lacksFromSeq == 0 || *work.missingFrom < m_race.m_lacksFromSeq))
            m_race.m_lacksFromSeq = *work.missingFrom;
        m_engine.m_bRecovering = 0;
    }
}

void CDecoderLink::TakeStoredBatch(const std::vector<CrossingWords> &batch)
{
    if (batch.empty())
        return;
    const bool newNumbering = m_readBack.NewNumbering();
    std::vector<CrossingRecord> crossings;
    crossings.reserve(batch.size());
    for (const CrossingWords &words : batch) {
        std::optional<CrossingRecord> crossing = TimedCrossingRecord(words);
        // Of a numbering begun again, what came before the session's newest crossing is of an
        // earlier session.
        if (crossing && (!newNumbering || crossing->m_time > m_recoveredUpTo))
            crossings.push_back(*crossing);
    }
    m_engine.TakeStoredCrossings(std::move(crossings), m_recoveryStart);
    m_race.m_loggedSeq = std::max(m_race.m_loggedSeq.load(), m_readBack.SessionHasBefore() - 1);
}

std::optional<std::uint32_t> CDecoderLink::ReadBackKeyMoment() const
{
    if (!m_readBack.Running())
        return std::nullopt;
    return m_readBack.LiveAfterKeyFrom();
}

std::uint32_t CDecoderLink::MadeAfterKeyFrom(std::uint32_t keyMoment) const
{
    if (keyMoment != 0)
        return keyMoment;
    // Before any live crossing: the first that came live is the first after the key.
    const std::uint32_t firstLive = m_readBack.FirstLive();
    return firstLive != 0 ? firstLive : std::numeric_limits<std::uint32_t>::max();
}

void CDecoderLink::CloseReadBack()
{
    if (!m_readBack.Running())
        return;
    m_readBack.Close();
    if (!IsOpen())
        m_readBack.GiveUpAll();
    ContinueReadBack(true);
    while (!m_readBack.WaitUntilEnded(kCloseWaitStep)) {
        if (m_readBack.Poll())
            ReportSequenceGap();
        // The reader writes what the poll asks again after its pass; a reader gone (the link
        // lost) leaves it to this thread.
        ContinueReadBack(true);
    }
}
