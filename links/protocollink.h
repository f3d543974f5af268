#pragma once

#include "links/decodercrossings.h"
#include "platform/appmessages.h"

#include <cstdint>
#include <optional>
#include <string>

class CRaceEngine;

// What a decoder reports of itself. What a report leaves empty stays as it was.
struct DecoderStatusReport
{
    // The three status texts the Setup page shows.
    std::optional<std::string> clock{};
    std::optional<std::string> id{};
    std::optional<std::string> version{};
    // The ZARN decoder's GPS state, the status request it takes, and the further texts of its
    // status message.
    std::optional<std::uint8_t> gpsSync{};
    std::optional<std::int64_t> gpsOffset{};
    std::optional<std::uint8_t> statusVariant{};
    std::optional<std::string> satellites{};
    std::optional<std::string> statusInfo1{};
    std::optional<std::string> statusInfo2{};
};

// The decoder link as its protocols see it: the channel they read and write, and what they
// tell it of the decoder. The link holds what they report; a protocol keeps only its own
// reader's state.
class ProtocolLink
{
public:
    // One byte of the channel: 1 when one came, waiting up to 100 ms for it, else 0.
    virtual int ReadByte(char *byte) = 0;
    // The same without waiting.
    virtual int ReadWaitingByte(char *byte) = 0;
    // One whole request.
    virtual int Write(const void *data, int length) = 0;
    // Waits, unless the reader is told to stop: true when it was.
    virtual bool SleepUnlessStopped(int ms) = 0;

    // The decoder type in force, and the ZARN header extension's length.
    virtual int DecoderType() const = 0;
    virtual int HeaderExtensionLength() const = 0;
    // The ZARN decoder's GPS offset in ticks and whether it takes the status variant, as last
    // reported.
    virtual std::int64_t GpsOffset() const = 0;
    virtual bool StatusVariant() const = 0;

    virtual void HandOffCrossing(const DecoderCrossing &decoded) = 0;
    virtual void HandOffTimedCrossing(const CrossingWords &words) = 0;
    // A stored crossing the ZARN decoder sent again on request.
    virtual void HandOffResentCrossing(const CrossingWords &words) = 0;
    virtual void ReportStatus(const DecoderStatusReport &report) = 0;
    // A frame that failed its check, and a gap in the numbering of the decoder's crossings:
    // each counted and announced to the session, the gap also sounded.
    virtual void ReportCrcError() = 0;
    virtual void ReportSequenceGap() = 0;
    // How many crossings the ZARN decoder holds, and the first one's sequence.
    virtual void ReportStoredRange(std::uint32_t count, std::uint32_t first) = 0;
    // The bus decoder's recovery is complete: its memory is read up to where it began.
    virtual void EndBusRecovery() = 0;
    // A notice to the session that owns the link (engine/windowmessages.h).
    virtual void PostNotice(std::uint32_t message, WPARAM wParam = 0, LPARAM lParam = 0) = 0;

    // "CurSeqNum.DAT": the sequence of the first ZARN crossing of a session being timed, 0
    // for none.
    virtual std::uint32_t ReadCurrentSequence() = 0;
    virtual CRaceEngine &Engine() const = 0;

protected:
    ~ProtocolLink() = default;
};
