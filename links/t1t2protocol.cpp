/*
 * Turns two text line formats into crossings and status reports, one byte at a time. A read pass
 * feeds each waiting byte to TakeByte, where m_state says which character or field is due next and
 * keeps its value between passes. The start methods clear what an earlier record left, the digit
 * and field methods build up the numbers, and the end methods run once a record is complete. Both
 * crossing formats meet in HandOver, which passes a crossing on only while the race is timed;
 * status reports go out either way.
 */
#include "links/t1t2protocol.h"

#include "engine/options.h"
#include "engine/raceengine.h"
#include "engine/texthelpers.h"
#include "engine/windowmessages.h"
#include "links/decodervalues.h"
#include "platform/beep.h"
#include "platform/cformat.h"

#include <cmath>

namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kTab = '\t';
constexpr char kStartOfHeading = 0x01;
// Neither format has a field read as a loop number, so each crossing goes out with this one.
constexpr int kLoop = 1;
// A crossing time beyond 48 bits of ticks is no decoder time.
constexpr double kTickLimit = 281474976710656.0;

// Ticks of a crossing: time high (bits 32-47) and time low (bits 0-31), then hands it over
// while timing.
void HandOver(ProtocolLink &link, std::uint32_t sequence, std::uint32_t txId, std::uint64_t ticks,
              std::uint32_t hits, std::uint32_t halfPower)
{
    // While the race is not timed the crossing ends here, with no notice and no beep.
    if (link.Engine().RaceData().m_bTiming.load() != 1)
        return;
    // 0x100000005 ticks go out as time high 1 and time low 5. The power arrives halved, so 0x40 is
    // handed over as 128.
    link.HandOffCrossing({sequence, txId, static_cast<std::uint32_t>((ticks >> 32) & 0xFFFF),
                          static_cast<std::uint32_t>(ticks & 0xFFFFFFFF), static_cast<int>(hits),
                          static_cast<std::uint8_t>(halfPower * 2), kLoop});
    link.PostNotice(WM_DECODER_PASSINGS);
    if (g_Sound.load() == 1)
        SystemBeep();
}

bool IsHexDigit(char character)
{
    return (character >= '0' && character <= '9') || (character >= 'a' && character <= 'f') ||
           (character >= 'A' && character <= 'F');
}

template <class TakeByte>
int ReadWaitingBytes(const DecoderByteSource &source, TakeByte take)
{
    int result = 0;
    char byte = 0;
    // The cap is tested before the source is called, so no byte is taken and then lost. A pass
    // ended by the cap returns 1, one ended by the source returns the result that stopped it.
    for (std::size_t taken = 0; taken < kMaxBytesPerPass && (result = source(&byte)) == 1; ++taken)
        take(byte);
    return result;
}

} // namespace

// An empty source is replaced by one that reads from the link.
T1Protocol::T1Protocol(ProtocolLink &link, DecoderByteSource source)
    : m_link(link), m_source(source ? std::move(source) : LinkByteSource(link))
{
}

int T1Protocol::ReadT1()
{
    return ReadWaitingBytes(m_source, [this](char byte) { TakeByte(byte); });
}

void T1Protocol::TakeByte(char byte)
{
    // A record start anywhere in a record, and a line end before all its digits came, drop the
    // record in hand.
    if (m_state != kIdle) {
        // There is no return here: the same byte must reach the idle branch below, which starts
        // the new record with it.
        if (byte == '$' || byte == '#') {
            m_state = kIdle;
        } else if (byte == kCarriageReturn && m_state != kCrossingTail) {
            m_state = kIdle;
            return;
        }
    }
    if (m_state == kIdle) {
        if (byte == '$')
            StartCrossing();
        else if (byte == '#')
            StartStatus();
        return;
    }
    if (m_state == kCrossingTail) {
        if (byte == kCarriageReturn) {
            m_state = kIdle;
            EndCrossing();
        }
        return;
    }
    // Start characters and CR were dealt with above, so what fails here is a stray character
    // inside the digits.
    if (!IsHexDigit(byte)) {
        m_state = kIdle;
        return;
    }
    if (m_state <= kLastCrossingDigit)
        TakeCrossingDigit(HexDigitValue(byte));
    else
        TakeStatusDigit(HexDigitValue(byte));
}

void T1Protocol::StartCrossing()
{
    // Each digit is shifted into what the field already holds, so a value left from the last
    // record would corrupt the new one.
    m_unused1 = m_unused2 = m_txId = m_timeMs = m_hits = m_power = 0;
    m_state = 1;
}

void T1Protocol::StartStatus()
{
    // The clock is updated at the "#" itself, even if the digits after it never come whole.
    UpdateStatusClock(m_link);
    m_statusId = m_statusVersion = 0;
    m_state = kFirstStatusDigit;
}

void T1Protocol::TakeCrossingDigit(int digit)
{
    // Characters 1-2 and 3-4 are not used, 5-10 the transponder, 11-18 the time, 19-20 the
    // hits, 21-22 the power.
    std::uint32_t *field = m_state <= 2    ? &m_unused1
                           : m_state <= 4  ? &m_unused2
                           : m_state <= 10 ? &m_txId
                           : m_state <= 18 ? &m_timeMs
                           : m_state <= 20 ? &m_hits
                                           : &m_power;
    *field = *field * 16 + static_cast<std::uint32_t>(digit);
    // States 23 to 26 belong to the status digits, so the state after digit 22 jumps to the tail
    // at 27.
    m_state = m_state == kLastCrossingDigit ? kCrossingTail : m_state + 1;
}

void T1Protocol::TakeStatusDigit(int digit)
{
    // Two digits of id, then two of version.
    std::uint32_t &field = m_state <= kFirstStatusDigit + 1 ? m_statusId : m_statusVersion;
    // The digits "1A" give 1 * 16 + 10 = 26, which EndStatus reports as the decimal text "26".
    field = field * 16 + static_cast<std::uint32_t>(digit);
    if (m_state < kLastStatusDigit) {
        ++m_state;
        return;
    }
    // The fourth digit completes the status without waiting for CR; the CR that follows is ignored
    // in the idle state.
    m_state = kIdle;
    EndStatus();
}

void T1Protocol::EndStatus()
{
    m_link.ReportStatus({.id = FormatC("%i", static_cast<int>(m_statusId)),
                         .version = FormatC("%i", static_cast<int>(m_statusVersion))});
    m_link.PostNotice(WM_DECODER_STATUS);
}

// The time is widened to 64 bits before the multiplication, which would overflow 32 bits from
// 65536 ms on. 1500 ms gives 98304 ticks. The record has no sequence, so 0 is passed.
void T1Protocol::EndCrossing()
{
    // Milliseconds × 65.536, truncated.
    const std::uint64_t ticks = static_cast<std::uint64_t>(m_timeMs) * 65536 / 1000;
    HandOver(m_link, 0, m_txId, ticks, m_hits, m_power);
}

T2Protocol::T2Protocol(ProtocolLink &link, DecoderByteSource source)
    : m_link(link), m_source(source ? std::move(source) : LinkByteSource(link))
{
}

int T2Protocol::ReadT2()
{
    return ReadWaitingBytes(m_source, [this](char byte) { TakeByte(byte); });
}

void T2Protocol::TakeByte(char byte)
{
    // This comes before the tail is looked at, so a crossing whose fields are all in but whose CR
    // has not come is dropped too.
    if (byte == kStartOfHeading) {
        m_state = kIdle;
        return;
    }
    // A record start anywhere in a record, and a line end inside its fields, drop the record
    // in hand.
    const bool inTail = m_state == kCrossingTail || m_state == kStatusTail;
    // After the reset the switch sees the byte in the idle state: "@" or "#" starts a record
    // there, CR does nothing.
    if (m_state != kIdle && (byte == '@' || byte == '#' || (byte == kCarriageReturn && !inTail)))
        m_state = kIdle;

    switch (m_state) {
    case kIdle:
        if (byte == '@')
            StartCrossing();
        else if (byte == '#')
            StartStatus();
        break;
    case kAfterAt:
        // The TAB must follow the "@" directly. State 2 then reads the first field.
        m_state = byte == kTab ? kAfterAt + 1 : kIdle;
        break;
    case kAfterHash:
        m_state = byte == kTab ? kAfterHash + 1 : kIdle;
        break;
    case kCrossingTail:
        if (byte == kCarriageReturn) {
            m_state = kIdle;
            EndCrossing();
        }
        break;
    case kStatusTail:
        if (byte == kCarriageReturn) {
            m_state = kIdle;
            EndStatus();
        }
        break;
    default:
        TakeFieldCharacter(byte);
        break;
    }
}

void T2Protocol::StartCrossing()
{
    // The slots are indexed by state, so fields 2 to 8 use slots 2 to 8. Slot 5 stays 0, since the
    // time is kept as text.
    for (auto &field : m_fields)
        field = 0;
    m_timeText.clear();
    m_seconds = 0;
    m_fieldLength = 0;
    m_state = kAfterAt;
}

void T2Protocol::StartStatus()
{
    for (auto &field : m_statusFields)
        field = 0;
    m_fieldLength = 0;
    UpdateStatusClock(m_link);
    m_state = kAfterHash;
}

bool T2Protocol::FieldIsWhole() const
{
    // The unused numbers may be empty; the others must hold a digit.
    const bool used = m_state != kAfterAt + 1 && m_state != kLastCrossingField &&
                      m_state != kAfterHash + 2;
    // A length check would let a lone "." through as a time, so a digit is looked for instead.
    if (m_state == kTimeField)
        return m_timeText.find_first_of("0123456789") != std::string::npos;
    return !used || m_fieldLength > 0;
}

void T2Protocol::TakeFieldCharacter(char byte)
{
    if (byte == kTab) {
        if (!FieldIsWhole()) {
            m_state = kIdle;
            return;
        }
        if (m_state == kTimeField)
            m_seconds = ParseDoubleC(m_timeText);
        // The two record kinds share one run of states: 8 leads to the crossing tail 9, 13 to the
        // status tail 14, and the others to the next field.
        m_state = m_state == kLastCrossingField ? kCrossingTail
                  : m_state == kLastStatusField ? kStatusTail
                                                : m_state + 1;
        m_fieldLength = 0;
        return;
    }
    ++m_fieldLength;
    const bool digit = byte >= '0' && byte <= '9';
    if (m_state == kTimeField) {
        const bool point = byte == '.' && m_timeText.find('.') == std::string::npos;
        // The 33rd character drops the record, as does a second decimal point.
        if ((!digit && !point) || m_timeText.size() >= kMaxTimeText) {
            m_state = kIdle;
            return;
        }
        m_timeText += byte;
        return;
    }
    if (!digit) {
        m_state = kIdle;
        return;
    }
    // Status states 11 to 13 map to slots 0 to 2.
    std::uint64_t &field = m_state <= kLastCrossingField
                               ? m_fields[m_state]
                               : m_statusFields[m_state - (kAfterHash + 1)];
    field = field * 10 + static_cast<std::uint64_t>(byte - '0');
    // Checked after each digit, so the 64-bit value cannot overflow before it is caught:
    // 4294967295 is kept, 4294967296 drops the record.
    if (field > 0xFFFFFFFFu)
        m_state = kIdle;
}

void T2Protocol::EndCrossing()
{
    const double ticks = m_seconds * static_cast<double>(g_TicksPerSecond.load());
    // Written as a negation so that a NaN would fail as well. The range keeps the conversion to an
    // integer defined and the high part within 16 bits.
    if (!(ticks >= 0 && ticks < kTickLimit))
        return;
    // Fields 2 to 8 of the record: unused, sequence, transponder, time, hits, power, unused.
    auto number = [this](int field) { return static_cast<std::uint32_t>(m_fields[field]); };
    HandOver(m_link, number(3), number(4), static_cast<std::uint64_t>(ticks), number(6), number(7));
}

void T2Protocol::EndStatus()
{
    // Each field fits 32 bits; it is written as the signed number it has always been.
    auto text = [this](int field) {
        // 4294967295 is therefore written as "-1".
        return FormatC("%i", static_cast<int>(static_cast<std::uint32_t>(m_statusFields[field])));
    };
    m_link.ReportStatus({.id = text(0), .version = text(2)});
    m_link.PostNotice(WM_DECODER_STATUS);
}
