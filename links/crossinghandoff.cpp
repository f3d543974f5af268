/*
 * Turns crossings the decoder protocols have decoded into CrossingRecords and scores them. One
 * path takes crossings with a two-part time, the other the seven-word form, which m_intake first
 * sorts into those to score and those to leave. Both move g_DecoderSeq before scoring and
 * afterwards report the number to m_intake. Outside demo mode, ZARN crossings also keep the
 * session's first sequence number in CurSeqNum.DAT.
 */
#include "links/decoderlink.h"

#include "engine/crossingrecord.h"
#include "engine/options.h"
#include "engine/raceengine.h"
#include "engine/windowmessages.h"
#include "platform/cformat.h"
#include "platform/fileerrors.h"
#include "platform/files.h"
#include "platform/messagebox.h"

namespace {

constexpr std::uint32_t kLowBatteryBit = 0x800000;

// Tests a range of enumerator values, so a type placed between these two is accepted as well.
bool TakesSequencedCrossings(int decoderType)
{
    return decoderType >= DecoderZarn && decoderType <= DecoderT3;
}

} // namespace

bool CDecoderLink::WriteCurrentSequence(std::uint32_t value, bool tellOperator)
{
    const std::string path = FindFileNoCase(g_WorkingDir, "CurSeqNum.DAT");
    const int error = WriteFileAtomically(path, FormatC("%i", static_cast<int>(value)));
    // What could not be written now is written with the next crossing.
    m_sequenceFileValue = value;
    // The value is remembered even when the write fails, so a retry writes the first crossing's
    // number and not that of the crossing that triggers it.
    m_sequenceFileOwed = error != 0;
    if (error == 0) {
        m_sequenceFileNotice.Succeeded();
        return true;
    }
    // The file only tells a later start that the decoder holds this session's crossings;
    // the session itself goes on, and the operator hears of the trouble once.
    if (tellOperator)
        m_sequenceFileNotice.Failed("Cannot write \"CurSeqNum.DAT\" in the data folder: " +
                                    FileErrorText(error) +
                                    "\nCrossings are still scored, but after a restart the program "
                                    "cannot tell that the decoder holds crossings of this session.");
    return false;
}

std::uint32_t CDecoderLink::ReadCurrentSequence()
{
    std::string contents;
    if (ReadWholeFile(FindFileNoCase(g_WorkingDir, "CurSeqNum.DAT"), contents) != 0)
        return 0;
    const std::vector<std::string> lines = SplitLines(contents);
    // The number is written as signed, and the cast undoes that: 4294967295 stands in the file as
    // -1 and reads back as 4294967295. An empty file gives 0, as an unreadable one does.
    const auto value =
        lines.empty() ? 0 : static_cast<std::uint32_t>(std::strtoll(lines.front().c_str(), nullptr, 10));
    m_sequenceFileValue = value;
    return value;
}

// With 0 held, crossing 41 is written; crossing 42 then writes nothing, unless writing 41 failed,
// when 41 is tried again.
void CDecoderLink::KeepCurrentSequence(std::uint32_t seq)
{
    // The file names the session's first crossing: once it holds one (also the one a restart
    // found there, whose session a recovery goes on with), later crossings leave it.
    if (m_sequenceFileValue.load() == 0)
        WriteCurrentSequence(seq, true);
    else if (m_sequenceFileOwed.load())
        WriteCurrentSequence(m_sequenceFileValue.load(), true);
}

void CDecoderLink::HandOffCrossing(const DecoderCrossing &decoded)
{
    auto [seq, tx, timeHigh, timeLow, hits, power, loop] = decoded;
    // The high part counts units of 2^32 ticks: timeHigh 1 and timeLow 5 give 4294967301.
    const std::int64_t time = (static_cast<std::int64_t>(timeHigh & 0xFFFF) << 32) + timeLow;
    const int type = m_decoderType.load();
    const bool demo = g_DemoMode.load() != 0;
    if (type == DecoderHxa) {
        // The bus decoder's crossing must carry exactly the number the counter stands at. At 7,
        // crossing 7 is scored and the counter moves to 8, so a repeated 7 is ignored.
        if (seq != g_DecoderSeq.load())
            return;
    } else if (!TakesSequencedCrossings(type)) {
        return;
    }
    if (!demo && type == DecoderZarn)
        KeepCurrentSequence(seq);

    std::uint8_t battery = 0;
    if (type == DecoderHxa || type == DecoderZarn) {
        // The battery flag travels in the transmitter number and must be cut off before scoring:
        // 0x800005 becomes transmitter 5 with a low battery.
        battery = (tx & kLowBatteryBit) ? 1 : 0;
        tx &= 0x7FFFFF;
    }
    if (type == DecoderZarn && !demo)
        g_DecoderSeq = seq;
    else
        ++g_DecoderSeq;

    CrossingRecord crossing{};
    crossing.m_seq = seq;
    crossing.m_txId = static_cast<std::int32_t>(tx);
    crossing.m_time = time;
    crossing.m_power = power;
    crossing.m_hits = hits == 0 ? 255 : hits;
    crossing.m_loop = loop;
    crossing.m_bBattery = battery;
    // Read before scoring, so that m_intake is told the number as this crossing left it.
    const std::uint32_t counter = g_DecoderSeq.load();
    Score(crossing);
    m_intake.Taken(counter);

    AdvanceBusRecovery();
    if (demo)
        PostNotice(WM_DECODER_PASSINGS);
}

void CDecoderLink::HandOffTimedCrossing(const CrossingWords &words)
{
    HandOffWords(words, false);
}

void CDecoderLink::HandOffResentCrossing(const CrossingWords &words)
{
    HandOffWords(words, true);
}

void CDecoderLink::HandOffWords(const CrossingWords &words, bool resent)
{
    // Only the Live case both scores and continues the read-back; a Stored crossing moves it on
    // without being scored here.
    switch (m_intake.Sort(words, resent)) {
    case ZarnReadBack::Sorted::NotRunning:
        TakeTimedCrossing(words);
        return;
    case ZarnReadBack::Sorted::Live:
        TakeTimedCrossing(words);
        m_intake.Continue();
        return;
    case ZarnReadBack::Sorted::Stored:
        m_intake.Continue();
        return;
    case ZarnReadBack::Sorted::Dropped:
        return;
    }
}

// Gives nothing for a crossing with fewer hits than the race's minimum. A timeWord of 0x50240000
// unpacks to power 80, loop 2 and low battery set.
std::optional<CrossingRecord> CDecoderLink::TimedCrossingRecord(const CrossingWords &words) const
{
    if (words.hits < m_race.m_minHits.load())
        return std::nullopt;
    const std::uint32_t w4 = words.timeWord;
    CrossingRecord crossing{};
    crossing.m_seq = words.seq;
    crossing.m_txId = static_cast<std::int32_t>(words.tx);
    crossing.m_time = CrossingTicks(words);
    crossing.m_hits = static_cast<std::int32_t>(words.hits);
    crossing.m_power = static_cast<std::int32_t>(w4 >> 24);
    crossing.m_loop = static_cast<std::int32_t>((w4 >> 20) & 0xF);
    crossing.m_bBattery = (w4 >> 18) & 1;
    return crossing;
}

void CDecoderLink::TakeTimedCrossing(const CrossingWords &words)
{
    const int type = m_decoderType.load();
    if (!TakesSequencedCrossings(type))
        return;
    const std::optional<CrossingRecord> crossing = TimedCrossingRecord(words);
    const bool demo = g_DemoMode.load() != 0;
    if (!crossing) {
        // Judged and left out: nothing of it is to fetch again.
        if (!demo)
            m_intake.Taken(words.seq);
        return;
    }
    // Comes after the hit test, so a crossing left out for too few hits never becomes the number
    // in the file.
    if (!demo && type == DecoderZarn)
        KeepCurrentSequence(words.seq);
    // Outside demo mode the counter takes the crossing's own number for every type accepted here,
    // not just for ZARN.
    if (demo)
        ++g_DecoderSeq;
    else
        g_DecoderSeq = words.seq;

    const std::uint32_t counter = g_DecoderSeq.load();
    Score(*crossing);
    m_intake.Taken(counter);
    if (demo)
        PostNotice(WM_DECODER_PASSINGS);
}

void CDecoderLink::AdvanceBusRecovery()
{
    // Runs after the counter has moved: with a recover count of 12, recovery ends once the counter
    // reaches 12.
    if (m_intake.Recovering() && m_decoderType.load() == DecoderHxa &&
        static_cast<std::uint32_t>(m_engine.m_busRecoverCount.load()) <= g_DecoderSeq.load())
        m_intake.EndRecovery();
}
