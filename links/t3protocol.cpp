/*
 * Reads escaped binary records from a decoder and sends it time requests. TakeByte undoes the
 * escaping and gathers a record in m_record, which keeps a partial record between passes. At the
 * end byte HandleRecord checks length and CRC before it looks at the type, so the parsers can rely
 * on a full header. They walk the tagged fields and give the link a crossing, sent on only while
 * the race is timed, or a status report. The same CRC routine serves the requests built here.
 */
#include "links/t3protocol.h"

#include "engine/raceengine.h"
#include "engine/windowmessages.h"
#include "links/decodervalues.h"
#include "links/t3crossingrecord.h"
#include "platform/beep.h"
#include "platform/cformat.h"

namespace {

constexpr std::uint8_t kStartByte = 0x8E;
constexpr std::uint8_t kEndByte = 0x8F;
constexpr std::uint8_t kEscapeByte = 0x8D;
// An escaped byte comes as its value plus this: 0x8E travels as 0x8D 0xAE.
constexpr std::uint8_t kEscapeOffset = 0x20;
constexpr std::uint8_t kRequestVersion = 2;
// Offsets in the unescaped record: start byte 0, version 1, length 2-3, CRC 4-5, flags 6-7, type
// 8-9, then the fields. The two-byte numbers used here have their low byte first.
constexpr std::size_t kCrcAt = 4;
constexpr std::size_t kTypeAt = 8;
constexpr std::size_t kFieldsAt = 10;
// Start byte, header and end byte: anything shorter is no record.
constexpr std::size_t kMinRecord = kFieldsAt + 1;
constexpr std::uint64_t kEpoch2000Seconds = 946684800;
constexpr std::uint64_t kMicrosPerSecond = 1000000;
constexpr std::uint8_t kStatusDecoderIdTag = 129;

// The CRC bytes are counted as 0 without changing the record, so the same call works before the
// CRC is filled in and on a received record that holds one.
std::uint16_t RecordCrc(const std::vector<std::uint8_t> &record)
{
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < record.size(); ++i)
        crc = Crc16Update(i == kCrcAt || i == kCrcAt + 1 ? 0 : record[i], crc);
    return crc;
}

// A little-endian number of up to 8 value bytes.
std::uint64_t FieldNumber(const std::uint8_t *value, std::size_t length)
{
    std::uint64_t number = 0;
    for (std::size_t i = 0; i < length && i < 8; ++i)
        number |= static_cast<std::uint64_t>(value[i]) << (8 * i);
    return number;
}

// Walks the tagged fields from the end of the header to the end byte; a field whose value would
// run past the record ends the list. `take` returns false to stop.
template <class Take>
void ForEachField(const std::vector<std::uint8_t> &record, Take take)
{
    // The record must not be empty, or this would wrap round; HandleRecord has made sure of at
    // least 11 bytes.
    const std::size_t end = record.size() - 1;
    for (std::size_t at = kFieldsAt; at + 2 <= end;) {
        const std::uint8_t tag = record[at];
        const std::size_t length = record[at + 1];
        // With the end byte at 12, a field at 10 may have length 0 but not 1, which would take the
        // end byte as its value.
        if (at + 2 + length > end)
            return;
        if (!take(tag, FieldNumber(&record[at + 2], length)))
            return;
        at += 2 + length;
    }
}

} // namespace

std::uint16_t Crc16Update(std::uint8_t byte, std::uint16_t crc)
{
    for (int bit = 7; bit >= 0; --bit) {
        // The top bit is saved first because the shift loses it: 0x8000 with a data bit of 0
        // becomes 0, then 0x1021.
        const bool carry = (crc & 0x8000) != 0;
        crc = static_cast<std::uint16_t>((crc << 1) | ((byte >> bit) & 1));
        if (carry)
            crc ^= 0x1021;
    }
    return crc;
}

std::string BuildT3Request(std::uint16_t recordType, const std::string &fields)
{
    std::vector<std::uint8_t> record = {kStartByte, kRequestVersion, 0, 0, 0, 0, 0, 0,
                                        static_cast<std::uint8_t>(recordType & 0xFF),
                                        static_cast<std::uint8_t>(recordType >> 8)};
    record.insert(record.end(), fields.begin(), fields.end());
    record.push_back(kEndByte);
    // The end byte is already in place, as the CRC covers it too.
    const std::uint16_t crc = RecordCrc(record);
    record[kCrcAt] = static_cast<std::uint8_t>(crc & 0xFF);
    record[kCrcAt + 1] = static_cast<std::uint8_t>(crc >> 8);
    return std::string(record.begin(), record.end());
}

T3Protocol::T3Protocol(ProtocolLink &link, DecoderByteSource source)
    : m_link(link), m_source(source ? std::move(source) : LinkByteSource(link))
{
    // Store never lets the record grow past this, so it need not reallocate while bytes come in.
    m_record.reserve(kMaxRecord);
}

int T3Protocol::ReadT3()
{
    int result = 0;
    char byte = 0;
    for (std::size_t taken = 0; taken < kMaxBytesPerPass && (result = m_source(&byte)) == 1; ++taken)
        TakeByte(static_cast<std::uint8_t>(byte));
    return result;
}

void T3Protocol::RequestT3Time()
{
    // Tag 1 announcing four bytes, with none following.
    const std::string request = BuildT3Request(kTime, std::string("\x01\x04", 2));
    m_link.Write(request.data(), static_cast<int>(request.size()));
}

void T3Protocol::TakeByte(std::uint8_t byte)
{
    switch (m_state) {
    case State::WaitingForStart:
        if (byte == kStartByte) {
            m_record.assign(1, byte);
            m_state = State::InRecord;
        }
        break;
    case State::InRecord:
        if (byte == kEscapeByte) {
            m_state = State::AfterEscape;
        } else if (byte == kStartByte) {
            m_record.assign(1, byte);
        } else if (Store(byte) && byte == kEndByte) {
            // Store has already added the end byte, which the CRC and the field walk both count
            // on. When Store refuses the byte, this branch is skipped.
            m_state = State::WaitingForStart;
            HandleRecord();
        }
        break;
    // The end byte is not looked for here: 0x8D 0xAF stores 0x8F as data and the record goes on.
    case State::AfterEscape:
        if (byte == kStartByte) {
            m_record.assign(1, byte);
            m_state = State::InRecord;
        } else if (Store(static_cast<std::uint8_t>(byte - kEscapeOffset))) {
            // Set only on success, since a refused byte has already put the state back to
            // WaitingForStart.
            m_state = State::InRecord;
        }
        break;
    }
}

bool T3Protocol::Store(std::uint8_t byte)
{
    if (m_record.size() >= kMaxRecord) {
        m_record.clear();
        m_state = State::WaitingForStart;
        return false;
    }
    m_record.push_back(byte);
    return true;
}

void T3Protocol::HandleRecord()
{
    // A record this short has no full header to read, and is dropped without being counted as an
    // error.
    if (m_record.size() < kMinRecord)
        return;
    const std::uint16_t received =
        static_cast<std::uint16_t>(m_record[kCrcAt] | (m_record[kCrcAt + 1] << 8));
    if (RecordCrc(m_record) != received) {
        m_link.ReportCrcError();
        return;
    }
    switch (m_record[kTypeAt] | (m_record[kTypeAt + 1] << 8)) {
    case kCrossing:
        ParseT3Crossing();
        break;
    case kStatus:
        ParseT3Status();
        break;
    case kTime:
        // The reply's own time is not read; its arrival is what updates the status clock.
        UpdateStatusClock(m_link);
        m_link.PostNotice(WM_DECODER_STATUS);
        break;
    default:
        // The version, 0x16 and error records, and any other, tell the system nothing.
        break;
    }
}

void T3Protocol::ParseT3Crossing()
{
    T3CrossingRecord crossing;
    bool hasTransponder = false;
    bool hasTime = false;
    // Fields may come in any order, and a repeated tag overwrites the earlier value. Unknown tags
    // are skipped.
    ForEachField(m_record, [&](std::uint8_t tag, std::uint64_t value) {
        switch (tag) {
        case 1:
            crossing.m_sequence = static_cast<std::uint32_t>(value);
            break;
        case 3:
            crossing.m_txId = static_cast<std::uint32_t>(value);
            hasTransponder = true;
            break;
        case 4:
            crossing.m_timeMicros = value;
            hasTime = true;
            break;
        case 5:
            crossing.m_power = static_cast<std::uint16_t>(value);
            break;
        case 6:
            crossing.m_hits = static_cast<std::uint16_t>(value);
            break;
        case 8:
            crossing.m_flags = static_cast<std::uint16_t>(value);
            break;
        default:
            break;
        }
        return true;
    });
    // A crossing without its transponder or its time is none the decoder sends whole, whatever
    // its CRC says: read as 0, the time would put it 106 years ahead of the race.
    if (!hasTransponder || !hasTime) {
        m_link.ReportCrcError();
        return;
    }

    CRaceEngine &engine = m_link.Engine();
    if (engine.RaceData().m_bTiming.load() != 1)
        return;
    // 946684801500000 microseconds give second 1 since 2000, and the half second left over becomes
    // fraction 32768.
    const auto seconds =
        static_cast<std::uint32_t>(crossing.m_timeMicros / kMicrosPerSecond - kEpoch2000Seconds);
    const auto fraction =
        static_cast<std::uint32_t>(crossing.m_timeMicros % kMicrosPerSecond * 65536 / kMicrosPerSecond);
    // Bits 0-15 hold the fraction, bit 18 the low battery flag and bits 24-31 the low byte of the
    // power. Fraction 0x8000, flag 1 and power 0x50 give 0x50048000.
    const std::uint32_t w4 = (fraction & 0xFFFF) | (std::uint32_t(crossing.m_flags & 1) << 18) |
                             (std::uint32_t(crossing.m_power & 0xFF) << 24);
    m_link.HandOffTimedCrossing(
        {crossing.m_sequence, crossing.m_txId, crossing.m_hits, seconds, w4, 0, 0});
    m_link.PostNotice(WM_DECODER_PASSINGS);
    // Crossings that come in during a recovery are handed over without a beep.
    if (g_Sound.load() == 1 && engine.m_bRecovering.load() == 0)
        SystemBeep();
}

void T3Protocol::ParseT3Status()
{
    std::uint16_t version = 0;
    std::uint32_t decoderId = 0;
    // The walk stops at tag 0 or at the decoder id, so a version is taken only if it comes before
    // them. What is not found is reported as 0.
    ForEachField(m_record, [&](std::uint8_t tag, std::uint64_t value) {
        if (tag == 0)
            return false;
        if (tag == 1)
            version = static_cast<std::uint16_t>(value);
        if (tag == kStatusDecoderIdTag) {
            decoderId = static_cast<std::uint32_t>(value);
            return false;
        }
        return true;
    });
    UpdateStatusClock(m_link);
    // The id 0x0A1B2C3D is written as "0a:1b:2c:3d", the version in decimal.
    m_link.ReportStatus({
        .id = FormatC("%02x:%02x:%02x:%02x", decoderId >> 24, (decoderId >> 16) & 0xFF,
                      (decoderId >> 8) & 0xFF, decoderId & 0xFF),
        .version = FormatC("%i", static_cast<int>(version)),
    });
    m_link.PostNotice(WM_DECODER_STATUS);
}
