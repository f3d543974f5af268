#include "links/decoderlink.h"

#include "engine/raceengine.h"
#include "engine/windowmessages.h"

namespace {

// The tone of a gap in the decoder's numbering.
constexpr int kGapToneHz = 450;
constexpr double kGapToneSeconds = 0.1;

void Take(std::string &kept, const std::optional<std::string> &reported)
{
    if (reported)
        kept = *reported;
}

template <class Value, class Reported>
void Take(std::atomic<Value> &kept, const std::optional<Reported> &reported)
{
    if (reported)
        kept = *reported;
}

} // namespace

void CDecoderLink::ReportStatus(const DecoderStatusReport &report)
{
    Take(m_bGpsSync, report.gpsSync);
    Take(m_gpsOffset, report.gpsOffset);
    Take(m_bStatusVariant, report.statusVariant);
    std::lock_guard lock(g_DecoderStatusLock);
    Take(m_strId, report.id);
    Take(m_strVersion, report.version);
    Take(m_strClock, report.clock);
    Take(m_strSatellites, report.satellites);
    Take(m_strStatusInfo1, report.statusInfo1);
    Take(m_strStatusInfo2, report.statusInfo2);
}

void CDecoderLink::ReportCrcError()
{
    ++m_crcErrors;
    PostNotice(WM_DECODER_ERRORS);
}

void CDecoderLink::ReportSequenceGap()
{
    ++m_seqGaps;
    PostNotice(WM_DECODER_ERRORS);
    m_toneQueue.PlayTone(kGapToneHz, kGapToneSeconds);
}

void CDecoderLink::ReportStoredRange(std::uint32_t count, std::uint32_t first)
{
    m_zarnStoredCount = count;
    m_zarnFirstStored = first;
    // While a read-back runs it keeps the range itself: the value is then the recovery file's
    // counter as last written, which the file's rewrites go by.
    if (!m_intake.ReadingBack())
        m_race.m_recoverToSeq = first + count - 1;
    m_intake.TakeRange(count, first);
}
