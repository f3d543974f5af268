#pragma once

#include "links/decoderprotocol.h"
#include "links/protocollink.h"
#include "links/protocolsupport.h"

#include <cstdint>
#include <string>
#include <vector>

// One bit-wise step of the T3 record CRC over one byte: for each bit, most significant first,
// the register takes the data bit in at the bottom and, when its top bit fell out, is XORed
// with 0x1021. A record's CRC starts at 0xFFFF and runs over the whole unescaped record, start
// and end bytes included, with the CRC field set to 0.
std::uint16_t Crc16Update(std::uint8_t byte, std::uint16_t crc);

// A request record: start byte, version 2, length 0, its CRC, flags 0, the record type, the
// tagged fields as given, the end byte. Requests are not escaped.
std::string BuildT3Request(std::uint16_t recordType, const std::string &fields);

// Decoder type 4: records between the start byte 0x8E and the end byte 0x8F (serial at 9600
// baud, or TCP), escaped with 0x8D, each a header (version, length, CRC, flags, record type)
// and a list of tagged fields. Crossing times are microseconds since 1970 and are handed over
// as ticks of 1/65536 s since 2000. The system asks for the decoder's time once a second.
//
// A record is handled when its end byte comes. One longer than the 2000-byte buffer is dropped,
// and a start byte inside a record, even right after an escape byte (data never holds one
// unescaped), starts a new record, so a record that lost its end never takes the next with it.
// The CRC of every record is checked: a record whose CRC does not match is counted as an error
// and dropped whole, so that a byte changed on the line never becomes a crossing; so is a
// crossing record without its transponder or time field.
class T3Protocol : public DecoderProtocol
{
public:
    static constexpr std::size_t kMaxRecord = 2000;
    static constexpr std::uint16_t kCrossing = 1;
    static constexpr std::uint16_t kStatus = 2;
    static constexpr std::uint16_t kTime = 0x24;

    explicit T3Protocol(ProtocolLink &link, DecoderByteSource source = {});

    void ResetForReader() override { m_state = State::WaitingForStart; }
    void ReadPass() override { ReadT3(); }
    void Poll() override { RequestT3Time(); }

    // Takes every waiting byte; the last read result (0 when no byte waited).
    int ReadT3();
    void RequestT3Time();

    std::size_t BufferedBytes() const { return m_record.size(); }

private:
    enum class State { WaitingForStart, InRecord, AfterEscape };

    void TakeByte(std::uint8_t byte);
    bool Store(std::uint8_t byte);
    void HandleRecord();
    void ParseT3Crossing();
    void ParseT3Status();

    ProtocolLink &m_link;
    DecoderByteSource m_source;
    State m_state = State::WaitingForStart;
    std::vector<std::uint8_t> m_record;
};
