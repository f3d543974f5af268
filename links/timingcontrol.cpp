#include "links/decoderlink.h"

#include "engine/options.h"
#include "engine/raceengine.h"

#include <algorithm>
#include <optional>

void CDecoderLink::StartTiming(bool keepData)
{
    // A file that cannot be written still starts the session: it is bookkeeping, and a
    // session that silently scored nothing would lose the race.
    WriteCurrentSequence(0, true);
    g_BusState = kBusStateSessionStart;
    if (!keepData)
        m_race.Reset();
    m_readBack.Abandon();
    m_engine.m_bRecovering = 0;
    m_race.m_bTiming = 1;
    if (g_DemoMode.load())
        g_DecoderSeq = 0;
    if (m_decoderType.load() != DecoderHxa)
        g_DecoderSeq = 0;
    g_TicksPerSecond = TicksPerSecondFor(static_cast<std::uint32_t>(m_decoderType.load()));
    // A reader resting between the looks of an idle desk reads at the session's pace now.
    WakeReader();
    // The decoder's crossings before this start are no part of the session. The bus decoder
    // begins its memory again at the session start, the others count from 0.
    const DecoderProtocol *protocol = Protocol(m_decoderType.load());
    m_race.m_loggedSeq = protocol && m_decoderType.load() == DecoderZarn && !g_DemoMode.load()
                             ? protocol->LastReportedSequence()
                             : 0;
}

void CDecoderLink::StopTiming(bool sessionSaved)
{
    m_race.m_bTiming = 0;
    // What a read-back still lacks after the session let it finish (CloseReadBack) stays
    // missing.
    m_readBack.Abandon();
    m_engine.m_bRecovering = 0;
    if (!g_DemoMode.load() && m_decoderType.load() == DecoderHxa) {
        WriteOnReaderThread([this] {
            if (DecoderProtocol *protocol = Protocol(DecoderHxa))
                protocol->StopTiming();
        });
    }
    g_BusState = kBusStateStopped;
    if (sessionSaved)
        MarkSessionSaved();
}

void CDecoderLink::MarkSessionSaved()
{
    WriteCurrentSequence(0, false);
}

void CDecoderLink::StartRecovery()
{
    m_engine.m_resentCount = 0;
    m_engine.m_bRecovering = 1;
    g_BusState = kBusStateRecover;
    m_race.m_bTiming = 1;
    if (m_decoderType.load() == DecoderZarn) {
        // Cleared before the request goes out: the reader may take the decoder's reply, which
        // sets it, before this thread would get to clear it.
        m_race.m_recoverToSeq = 0;
        // The stored crossings are scored under the flag that was out when the program stopped,
        // and go before a finish marker put from now on.
        m_recoveryStart = m_engine.RecoveryStartNow();
        const std::uint32_t next = m_race.m_nextSeq.load();
        // The time of the session's newest crossing: the decoder's crossing numbered before the
        // next one is made after it only when the decoder began its numbering again.
        std::optional<std::int64_t> newest;
        {
            std::lock_guard lock(m_race.Mutex());
            const auto &log = m_race.m_crossings;
            const auto earlier = [](const CrossingRecord &a, const CrossingRecord &b) { return a.m_time < b.m_time; };
            const auto latest = std::max_element(log.begin(), log.end(), earlier);
            m_recoveredUpTo = latest == log.end() ? 0 : latest->m_time;
            if (latest != log.end())
                newest = m_recoveredUpTo;
        }
        // In demo mode there is no decoder to ask: nothing comes back.
        if (g_DemoMode.load()) {
            m_engine.m_bRecovering = 0;
        } else {
            m_readBack.Start(next, newest);
            RequestZarnRange();
        }
    } else {
        // No next sequence known (no recovery file, or one without it): from the first record.
        // One before 0 would wrap round, and the bus decoder would never be read again.
        const std::uint32_t next = m_race.m_nextSeq.load();
        g_DecoderSeq = next > 0 ? next - 1 : 0;
    }
    // What the session holds before the read-back brings the rest.
    const std::uint32_t next = m_race.m_nextSeq.load();
    m_race.m_loggedSeq = next > 0 ? next - 1 : 0;
}
