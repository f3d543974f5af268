#pragma once

#include "links/decoderprotocol.h"
#include "links/protocollink.h"
#include "links/protocolsupport.h"
#include "links/zarnframe.h"

#include <atomic>
#include <cstdint>
#include <string>

// Decoder type 1: a stand-alone decoder that sends framed messages (serial at 115200 baud, or
// TCP), numbers its crossings, keeps them in its memory and sends a stored one again when
// asked. Times are ticks of 1/65536 s from 2000-01-01 00:00:00.
//
// Each reader pass takes every frame that has arrived, up to a bound, and handles each as it
// completes, so that a pack of crossings the decoder sends at once is taken at once and under
// one flag state (CRaceEngine::ReaderPass); only its first frame is waited for. A gap in the sequence of
// live crossings is counted and announced; the first pass after the reader starts asks for the
// decoder's status and tells the session when "CurSeqNum.DAT" says that the decoder holds
// a session that was being timed. The requests go out on whichever channel the link has open.
// A frame shorter than the fields of its message (a crossing cut before its time offset, a
// stored range without its first sequence) is dropped and counted with the CRC errors.
class ZarnProtocol : public DecoderProtocol
{
public:
    // Message ids.
    static constexpr std::uint16_t kInfo = 1;
    static constexpr std::uint16_t kCrossing = 2;
    static constexpr std::uint16_t kStoredRange = 257;
    static constexpr std::uint16_t kResentCrossing = 258;
    static constexpr std::uint16_t kStatus = 513;
    static constexpr std::uint16_t kStatusRequest = 0x8001;
    static constexpr std::uint16_t kStatusVariantRequest = 0x8201;
    static constexpr std::uint16_t kRangeRequest = 0x8101;
    static constexpr std::uint16_t kResendRequest = 0x8102;

    explicit ZarnProtocol(ProtocolLink &link, DecoderByteSource source = {});

    void ResetForReader() override;
    void ReadPass() override;
    // The one-second poll: the status request, or its variant for decoders that take it.
    void Poll() override;
    void RequestStoredRange() override { RequestZarnRange(); }
    void RequestStoredCrossing(std::uint32_t sequence) override { RequestZarnResend(sequence); }
    std::uint32_t LastReportedSequence() const override { return m_lastSequence.load(); }

    // A pass ends after this many frames or bytes even when more wait: a pack of a couple of
    // thousand crossings is one pass, a flood never keeps the reader from its stop flag.
    static constexpr std::size_t kMaxFramesPerPass = 4096;
    static constexpr std::size_t kMaxBytesPerPass = 256 * 1024;

    void HandleZarnMessage(int length);

    void RequestZarnStatus();
    void RequestZarnStatusExt();
    void RequestZarnRange();
    void RequestZarnResend(std::uint32_t sequence);

    std::size_t BufferedBytes() const { return m_frames.BufferedBytes(); }

private:
    // Reads until a frame is complete or no byte waits, reading at most the bytes left, which
    // it counts down: the length of its id and payload when its CRC was good, else 0.
    int ReadFrameWithin(std::size_t &bytesLeft, const DecoderByteSource &source);
    void SendRequest(std::uint16_t id, const std::string &payload = {});
    void CheckForStoredSession();
    void HandleCrossing(std::uint16_t id, const std::uint8_t *payload, std::size_t size);
    void HandleStoredRange(const std::uint8_t *payload, std::size_t size);
    void HandleInfo(const std::uint8_t *payload, std::size_t size);
    void HandleStatus(const std::uint8_t *payload, std::size_t size);

    ProtocolLink &m_link;
    DecoderByteSource m_source;
    DecoderByteSource m_waitingSource; // bytes that have arrived, never waiting for more
    ZarnFrameReader m_frames;
    bool m_firstPassDone = false;
    // Written by the reader thread; the start of timing reads it.
    std::atomic<std::uint32_t> m_lastSequence{0};
    bool m_frameEnded = false; // the last read ended with a frame, good or not
};
