#pragma once

#include "links/decoderprotocol.h"
#include "links/protocollink.h"
#include "links/protocolsupport.h"

#include <cstdint>
#include <string>


// Decoder types 2 and 3: decoders that send one line of ASCII text per crossing and per status
// report (serial at 9600 baud, or TCP) and are sent nothing. Their ticks are 1/65536 s. Each
// reader is driven by the characters: a pass takes every byte that waits and acts on a record
// the moment its last character comes; a record cut off by the end of a pass goes on in the
// next.
//
// There is no checksum, so a record is taken only in the form the decoder writes it: a field
// that is not the digits of its kind (or not as many as its place holds) drops the record.
// A record cut short is dropped at its line end (CR), and a record start anywhere in a record,
// its tail included, starts that record afresh, so a garbled line never takes the next good
// one with it, nor is it scored in its place.

// T1: "$" and 22 hexadecimal digits (two unused fields, the transponder in 6 digits, the time
// in milliseconds in 8, the hits in 2, half the power in 2), anything, then CR; and the status
// "#" with 2 hexadecimal digits of id and 2 of version, which change the texts only once all
// four have come.
class T1Protocol : public DecoderProtocol
{
public:
    explicit T1Protocol(ProtocolLink &link, DecoderByteSource source = {});

    void ResetForReader() override { m_state = kIdle; }
    void ReadPass() override { ReadT1(); }
    // Takes every waiting byte; the last read result (0 when no byte waited).
    int ReadT1();

private:
    static constexpr int kIdle = 0;
    static constexpr int kLastCrossingDigit = 22;
    static constexpr int kCrossingTail = 27;
    static constexpr int kFirstStatusDigit = 23;
    static constexpr int kLastStatusDigit = 26;

    void TakeByte(char byte);
    void StartCrossing();
    void StartStatus();
    void TakeCrossingDigit(int digit);
    void TakeStatusDigit(int digit);
    void EndCrossing();
    void EndStatus();

    ProtocolLink &m_link;
    DecoderByteSource m_source;
    int m_state = kIdle;
    std::uint32_t m_unused1 = 0;
    std::uint32_t m_unused2 = 0;
    std::uint32_t m_txId = 0;
    std::uint32_t m_timeMs = 0;
    std::uint32_t m_hits = 0;
    std::uint32_t m_power = 0;
    std::uint32_t m_statusId = 0;
    std::uint32_t m_statusVersion = 0;
};

// T2: TAB-separated fields ended by CR: "@", an unused number, the sequence, the transponder,
// the time in seconds as decimal text, the hits, half the power, an unused number, then
// anything; and the status "#", the id, an unused number, the version, then anything. SOH
// (0x01) anywhere returns the reader to the search for a record. A number is decimal digits
// that fit 32 bits, the time digits with at most one decimal point; the fields the system uses
// must not be empty.
class T2Protocol : public DecoderProtocol
{
public:
    // A time text is never kept longer than this, and a longer one drops its line; a real one
    // is a dozen characters.
    static constexpr std::size_t kMaxTimeText = 32;

    explicit T2Protocol(ProtocolLink &link, DecoderByteSource source = {});

    void ResetForReader() override { m_state = kIdle; }
    void ReadPass() override { ReadT2(); }
    int ReadT2();

    std::size_t BufferedBytes() const { return m_timeText.size(); }

private:
    static constexpr int kIdle = 0;
    static constexpr int kAfterAt = 1;
    static constexpr int kTimeField = 5;
    static constexpr int kLastCrossingField = 8;
    static constexpr int kCrossingTail = 9;
    static constexpr int kAfterHash = 10;
    static constexpr int kLastStatusField = 13;
    static constexpr int kStatusTail = 14;

    void TakeByte(char byte);
    void StartCrossing();
    void StartStatus();
    void TakeFieldCharacter(char byte);
    // At the TAB that ends a field: false when the field is not one of its kind.
    bool FieldIsWhole() const;
    void EndCrossing();
    void EndStatus();

    ProtocolLink &m_link;
    DecoderByteSource m_source;
    int m_state = kIdle;
    std::size_t m_fieldLength = 0; // characters of the field being read
    std::uint64_t m_fields[kLastCrossingField + 1] = {};
    std::string m_timeText;
    double m_seconds = 0;
    std::uint64_t m_statusFields[3] = {};
};
