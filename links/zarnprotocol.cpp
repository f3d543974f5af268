#include "links/zarnprotocol.h"

#include "engine/options.h"
#include "engine/raceengine.h"
#include "engine/texthelpers.h"
#include "engine/windowmessages.h"
#include "links/decodervalues.h"
#include "platform/beep.h"
#include "platform/cformat.h"
#include "platform/clock.h"
#include "platform/files.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace {

constexpr std::int64_t kEpoch2000 = 946684800;
// Where the info message keeps its texts, from the start of its payload.
constexpr std::size_t kIdentityAt = 0, kIdentityLength = 17;
constexpr std::size_t kVersionAt = 23, kVersionLength = 4;
constexpr std::size_t kClockAt = 38, kClockLength = 21;
constexpr std::size_t kFreeTextAt = 59;
// The crossing's fields end with the offset's fraction; its last two bytes are not used.
constexpr std::size_t kCrossingFieldsLength = 26;
constexpr std::size_t kStoredRangeLength = 8;
// The status message's count of six-byte entries, after which its GPS part comes: the GPS flag,
// two characters of satellites and texts of 12 and 13 characters.
constexpr std::size_t kStatusEntriesAt = 12;
constexpr std::size_t kStatusGpsLength = 1 + 2 + 12 + 13;

// Bytes past what was received read as zeros, as in a cleared message buffer.
std::uint8_t ByteAt(const std::uint8_t *data, std::size_t size, std::size_t at)
{
    return at < size ? data[at] : 0;
}

std::uint32_t WordAt(const std::uint8_t *data, std::size_t size, std::size_t at)
{
    std::uint32_t word = 0;
    for (std::size_t i = 0; i < 4; ++i)
        word |= static_cast<std::uint32_t>(ByteAt(data, size, at + i)) << (8 * i);
    return word;
}

std::size_t StatusGpsAt(const std::uint8_t *payload, std::size_t size)
{
    return static_cast<std::size_t>((int(ByteAt(payload, size, kStatusEntriesAt)) - 1) * 6 + 19);
}

// The bytes a message's fields take. A frame shorter than its message is none the decoder
// sends, whatever its CRC says: what it lacks would be read as zeros (a crossing at decoder time
// 0, a range that ends recovery). Messages the system does not read need nothing.
std::size_t PayloadNeeded(std::uint16_t id, const std::uint8_t *payload, std::size_t size)
{
    switch (id) {
    case ZarnProtocol::kCrossing:
    case ZarnProtocol::kResentCrossing:
        return kCrossingFieldsLength;
    case ZarnProtocol::kStoredRange:
        return kStoredRangeLength;
    case ZarnProtocol::kInfo:
        return kClockAt + kClockLength;
    case ZarnProtocol::kStatus:
        return size <= kStatusEntriesAt ? kStatusEntriesAt + 1
                                        : StatusGpsAt(payload, size) + kStatusGpsLength;
    default:
        return 0;
    }
}

std::string WordText(std::uint32_t word)
{
    std::string text;
    for (int shift = 0; shift < 32; shift += 8)
        text += static_cast<char>((word >> shift) & 0xFF);
    return text;
}

// The GPS offset that follows "Dgps" and one more character: hexadecimal digits, among which
// ':' may stand, a 48-bit two's complement number of ticks.
std::int64_t ParseGpsOffset(std::string digits)
{
    digits.erase(std::remove(digits.begin(), digits.end(), ':'), digits.end());
    std::uint64_t value = ParseHex64(digits);
    constexpr std::uint64_t kSignBit = std::uint64_t(1) << 47;
    if (value >= kSignBit)
        value -= std::uint64_t(1) << 48;
    return static_cast<std::int64_t>(value);
}

} // namespace

ZarnProtocol::ZarnProtocol(ProtocolLink &link, DecoderByteSource source)
    : m_link(link), m_source(source ? source : LinkByteSource(link)),
      m_waitingSource(source ? std::move(source) : LinkWaitingByteSource(link))
{
}

void ZarnProtocol::ResetForReader()
{
    m_firstPassDone = false;
    m_lastSequence = 0;
    // The reader starts on a channel opened afresh: a frame left half read belongs to the one
    // before and could only swallow the first good frame of the new one.
    m_frames.Reset();
}

void ZarnProtocol::ReadPass()
{
    // The crossings of the pass are scored in one hold of the race data; nothing in it waits
    // for the line, so that the hold stays short.
    const CRaceEngine::ReaderPass pass(m_link.Engine());
    std::size_t bytesLeft = kMaxBytesPerPass;
    for (std::size_t frames = 0; frames < kMaxFramesPerPass; ++frames) {
        HandleZarnMessage(ReadFrameWithin(bytesLeft, frames == 0 ? m_source : m_waitingSource));
        if (!m_frameEnded || bytesLeft == 0)
            break;
    }
}

void ZarnProtocol::Poll()
{
    if (m_link.StatusVariant())
        RequestZarnStatusExt();
    else
        RequestZarnStatus();
}

int ZarnProtocol::ReadFrameWithin(std::size_t &bytesLeft, const DecoderByteSource &source)
{
    const int extension = m_link.HeaderExtensionLength();
    ZarnFrameReader::Event event = m_frames.TakeHeld(extension);
    char byte = 0;
    while (event == ZarnFrameReader::Event::None && bytesLeft > 0 && source(&byte) == 1) {
        --bytesLeft;
        event = m_frames.Take(static_cast<std::uint8_t>(byte), extension);
    }
    m_frameEnded = event != ZarnFrameReader::Event::None;
    switch (event) {
    case ZarnFrameReader::Event::Frame:
        m_link.PostNotice(WM_DECODER_ERRORS);
        return static_cast<int>(m_frames.Message().size());
    case ZarnFrameReader::Event::CrcError:
        m_link.ReportCrcError();
        return 0;
    case ZarnFrameReader::Event::None:
        break;
    }
    return 0;
}

void ZarnProtocol::HandleZarnMessage(int length)
{
    if (!m_firstPassDone) {
        m_firstPassDone = true;
        RequestZarnStatus();
        CheckForStoredSession();
    }
    const std::vector<std::uint8_t> &message = m_frames.Message();
    const std::size_t size = std::min(static_cast<std::size_t>(std::max(length, 0)), message.size());
    if (size < 2)
        return;
    const auto id = static_cast<std::uint16_t>(message[0] | (message[1] << 8));
    const std::uint8_t *payload = message.data() + 2;
    const std::size_t payloadSize = size - 2;
    if (payloadSize < PayloadNeeded(id, payload, payloadSize)) {
        // Counted with the frames whose CRC failed: a frame the decoder did not send whole.
        m_link.ReportCrcError();
        return;
    }
    switch (id) {
    case kCrossing:
    case kResentCrossing:
        HandleCrossing(id, payload, payloadSize);
        break;
    case kStoredRange:
        HandleStoredRange(payload, payloadSize);
        break;
    case kInfo:
        HandleInfo(payload, payloadSize);
        break;
    case kStatus:
        HandleStatus(payload, payloadSize);
        break;
    default:
        break;
    }
}

void ZarnProtocol::CheckForStoredSession()
{
    if (m_link.ReadCurrentSequence() != 0)
        m_link.PostNotice(WM_DECODER_HAS_DATA);
}

void ZarnProtocol::HandleCrossing(std::uint16_t id, const std::uint8_t *payload, std::size_t size)
{
    // The payload is the seven words as they stand.
    const CrossingWords words{WordAt(payload, size, 0),  WordAt(payload, size, 4),
                              WordAt(payload, size, 8),  WordAt(payload, size, 12),
                              WordAt(payload, size, 16), WordAt(payload, size, 20),
                              WordAt(payload, size, 24)};

    CRaceEngine &engine = m_link.Engine();
    if (id == kResentCrossing)
        ++engine.m_resentCount;
    if (engine.RaceData().m_bTiming.load() == 1) {
        if (id == kResentCrossing)
            m_link.HandOffResentCrossing(words);
        else
            m_link.HandOffTimedCrossing(words);
        m_link.PostNotice(WM_DECODER_PASSINGS);
        if (g_Sound.load() == 1 && engine.m_bRecovering.load() == 0)
            SystemBeep();
    }
    if (id != kCrossing)
        return;
    // Only live crossings are numbered without gaps; a stored one sent again is not counted.
    const std::uint32_t last = m_lastSequence.load();
    const std::uint32_t gap = words.seq - last;
    if (gap > 1 && last != 0)
        m_link.ReportSequenceGap();
    m_lastSequence = words.seq;
}

void ZarnProtocol::HandleStoredRange(const std::uint8_t *payload, std::size_t size)
{
    // The link keeps the range and goes on with a recovery's read-back from it.
    m_link.ReportStoredRange(WordAt(payload, size, 0), WordAt(payload, size, 4));
}

void ZarnProtocol::HandleInfo(const std::uint8_t *payload, std::size_t size)
{
    MarkDecoderUnitsFound(m_link.Engine());

    const std::string identity = MessageText(payload, size, kIdentityAt, kIdentityLength);
    std::string version = MessageText(payload, size, kVersionAt, kVersionLength);
    std::string clock = MessageText(payload, size, kClockAt, kClockLength);
    // A clock such as "%H:%M:%S %b %d, %Y" then ends with its year.
    const auto comma = clock.find(',');
    clock = clock.substr(0, comma == std::string::npos ? 5 : comma + 6);

    DecoderStatusReport report;
    const std::size_t freeTextAt = kFreeTextAt + static_cast<std::size_t>(m_link.HeaderExtensionLength());
    const std::string freeText = MessageText(payload, size, freeTextAt, size);
    const auto gps = freeText.find("Dgps");
    if (gps != std::string::npos && gps >= 1) {
        report.gpsSync = 1;
        version += " (GPS Sync)";
        report.gpsOffset = ParseGpsOffset(gps + 5 <= freeText.size() ? freeText.substr(gps + 5) : "");
    }
    report.statusVariant = version.find('F', 1) != std::string::npos ? 1 : 0;

    const std::time_t now = std::time(nullptr);
    report.id = identity;
    report.version = version;
    report.clock = ComputerClockText(now);
    m_link.ReportStatus(report);

    // The decoder's clock sets how far the computer's clock is off, and while timing the
    // session's start or elapsed time. A clock text that is not one changes neither.
    struct tm parts {};
    if (ParseTimeC(clock, "%H:%M:%S %b %d, %Y", parts)) {
        parts.tm_isdst = 0;
        const std::int64_t decoderSeconds = static_cast<std::int64_t>(timegm(&parts)) - kEpoch2000;
        const double biasSeconds = 60.0 * TimeZoneBiasMinutes(now);
        const double decoderTime = static_cast<double>(decoderSeconds) +
                                   static_cast<double>(m_link.GpsOffset()) /
                                       static_cast<double>(g_TicksPerSecond.load()) -
                                   biasSeconds;
        CRaceData &race = m_link.Engine().RaceData();
        // Under the race-data mutex, as the option sets it: the documents copy it with the race.
        std::lock_guard lock(race.Mutex());
        race.m_timeCorrection =
            (decoderTime - static_cast<double>(LocalSecondsSince2000(now))) / 86400.0;
        if (race.m_bTiming.load() == 1) {
            if (race.m_startTimeDec.load() == 0)
                race.m_startTimeDec = static_cast<double>(decoderSeconds);
            else
                race.m_elapsed = static_cast<double>(decoderSeconds) - race.m_startTimeDec.load();
        }
    }
    m_link.PostNotice(WM_DECODER_STATUS);
}

void ZarnProtocol::HandleStatus(const std::uint8_t *payload, std::size_t size)
{
    const unsigned version = ByteAt(payload, size, 6) | (ByteAt(payload, size, 7) << 8);
    // The GPS fields follow a list of six-byte entries whose count is in byte 12.
    const std::size_t gpsAt = StatusGpsAt(payload, size);
    const bool gpsSync = ByteAt(payload, size, gpsAt) != 0;
    const std::string satellites = MessageText(payload, size, gpsAt + 1, 2);
    m_link.ReportStatus({
        .version = FormatC("000%X", version) + (gpsSync ? "(Sat: " + satellites + ")" : ""),
        .gpsSync = static_cast<std::uint8_t>(gpsSync ? 1 : 0),
        .satellites = satellites,
        .statusInfo1 = MessageText(payload, size, gpsAt + 3, 12),
        .statusInfo2 = MessageText(payload, size, gpsAt + 15, 13),
    });
    ShowComputerClock(m_link);
    m_link.PostNotice(WM_DECODER_STATUS);
}

void ZarnProtocol::SendRequest(std::uint16_t id, const std::string &payload)
{
    const std::string frame = BuildZarnFrame(id, payload, m_link.HeaderExtensionLength());
    m_link.Write(frame.data(), static_cast<int>(frame.size()));
}

void ZarnProtocol::RequestZarnStatus()
{
    SendRequest(kStatusRequest);
}

void ZarnProtocol::RequestZarnStatusExt()
{
    SendRequest(kStatusVariantRequest);
}

void ZarnProtocol::RequestZarnRange()
{
    SendRequest(kRangeRequest);
}

void ZarnProtocol::RequestZarnResend(std::uint32_t sequence)
{
    SendRequest(kResendRequest, WordText(sequence));
}
