#include "links/decoderlink.h"

#include "engine/options.h"
#include "engine/raceengine.h"

void CDecoderLink::StartTiming(bool keepData)
{
    // A file that cannot be written still starts the session: it is bookkeeping, and a
    // session that silently scored nothing would lose the race.
    WriteCurrentSequence(0, true);
    g_BusState = kBusStateSessionStart;
    if (!keepData)
        m_race.Reset();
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
    const std::uint32_t before = protocol && m_decoderType.load() == DecoderZarn && !g_DemoMode.load()
                                     ? protocol->LastReportedSequence()
                                     : 0;
    m_intake.BeginSession(before + 1);
}

void CDecoderLink::StopTiming(bool sessionSaved)
{
    m_race.m_bTiming = 0;
    // What a read-back still lacks after the session let it finish (CloseReadBack) stays
    // missing.
    m_intake.EndRecovery();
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
    g_BusState = kBusStateRecover;
    m_race.m_bTiming = 1;
    const std::uint32_t next = m_race.m_nextSeq.load();
    if (m_decoderType.load() == DecoderZarn) {
        // Cleared before the request goes out: the reader may take the decoder's reply, which
        // sets it, before this thread would get to clear it.
        m_race.m_recoverToSeq = 0;
        // In demo mode there is no decoder to ask: nothing comes back.
        m_intake.BeginRecovery(!g_DemoMode.load(), next);
        if (g_DemoMode.load())
            m_intake.EndRecovery();
    } else {
        // No next sequence known (no recovery file, or one without it): from the first record.
        // One before 0 would wrap round, and the bus decoder would never be read again.
        g_DecoderSeq = next > 0 ? next - 1 : 0;
        m_intake.BeginRecovery(false, next);
    }
}
