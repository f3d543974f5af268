#pragma once

#include <cstdint>
#include <memory>

class ProtocolLink;

// The decoder types of the "DecoderType" setting.
enum DecoderType { DecoderHxa = 0, DecoderZarn = 1, DecoderT1 = 2, DecoderT2 = 3, DecoderT3 = 4 };
constexpr int kDecoderTypeCount = 5;

// One decoder protocol spoken over the decoder link's channel. The link makes one per decoder
// type and dispatches to the one of the type in force; each protocol lives in a file of its
// own. Every hook but ReadPass has nothing to do unless the protocol needs it.
class DecoderProtocol
{
public:
    virtual ~DecoderProtocol();

    // The reader is about to start on a fresh channel: back to the protocol's first state.
    virtual void ResetForReader() {}
    // First thing on the reader thread.
    virtual void BeginReaderThread() {}
    // One pass of the reader thread, every 20 ms: takes the waiting bytes (until a frame is
    // complete, or all of them), acts on what they hold and hands crossings to the link.
    virtual void ReadPass() = 0;
    // The one-second request of the Timing page's timer.
    virtual void Poll() {}
    // Timing stopped on the Timing page: the decoder side stops too.
    virtual void StopTiming() {}
    // A recovery of stored crossings: ask for the range the decoder holds, and for one
    // stored crossing by its sequence number.
    virtual void RequestStoredRange() {}
    virtual void RequestStoredCrossing(std::uint32_t sequence) {}
    // The sequence number of the last crossing the decoder reported live, timed or not; 0
    // for the decoders that number none.
    virtual std::uint32_t LastReportedSequence() const { return 0; }
};

// The protocol of a decoder type, or null while the type has none (its reader then idles).
std::unique_ptr<DecoderProtocol> MakeDecoderProtocol(int decoderType, ProtocolLink &link);
