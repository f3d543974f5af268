/*
 * Drives the bus decoder from one shared value, g_BusState: StepBusStateMachine acts on the
 * current state with the frame in hand and makes at most one move per pass. A session start runs
 * through stop, clear, zeroed clocks and start, and each waiting state holds until a matching
 * reply arrives. In the run state RunStep turns status replies into memory reads, and memory
 * replies into crossings for the link followed by a new status request. g_DecoderSeq is the index
 * of the next record to read and decides whether a read is due.
 */
#include "links/hxaprotocol.h"

#include "engine/options.h"
#include "engine/raceengine.h"
#include "engine/windowmessages.h"
#include "platform/beep.h"

#include <algorithm>

namespace {

constexpr int kCommandStatus = 0;
constexpr int kCommandMemory = 128;
constexpr int kCommandVersionClock = 129;
// The status flags that must all be clear before the stored crossings are cleared, and the
// pattern of a decoder that runs.
constexpr std::uint32_t kBusyFlags = 0xCD;
// Bits 4 and 5 are ignored: flags 0x35 masked with 0xCF give 5 and count as running, while 0x07
// stays 7 and does not.
constexpr std::uint32_t kRunningMask = 0xCF;
constexpr std::uint32_t kRunning = 5;

std::uint32_t StatusFlags(const BusFrame &frame)
{
    return frame.Byte(1);
}

// Reads two payload bytes at offset 2, so callers test IsStatusReply first, which guarantees four.
std::uint32_t StoredCount(const BusFrame &frame)
{
    return static_cast<std::uint32_t>(frame.Number(2, 2));
}

bool IsStatusReply(const BusFrame &frame, int unitType, std::uint32_t serial)
{
    return frame.IsFrom(unitType, serial) && frame.Command() == kCommandStatus &&
           frame.HasPayload(4);
}

// The two bytes demanded here are the index of the first record; HandOffRecords subtracts them
// from the payload length and relies on this test.
bool IsMemoryReply(const BusFrame &frame, int unitType, std::uint32_t serial)
{
    return frame.IsFrom(unitType, serial) && frame.Command() == kCommandMemory &&
           frame.HasPayload(2);
}

// The clock is the six bytes from offset 4. A shorter reply counts as not zero, so the state goes
// on waiting.
bool ClockIsZero(const BusFrame &frame)
{
    return frame.HasPayload(10) && frame.Number(4, 6) == 0;
}

} // namespace

bool HxaBusProtocol::IsMainStatus(int frameComplete) const
{
    return frameComplete && IsStatusReply(m_reader.Frame(), BusDecoder, m_mainSerial.load());
}

// The state is read once, and every move is made against that value. States that wait for a reply
// do nothing when frameComplete is 0; the others act without looking at the frame.
void HxaBusProtocol::StepBusStateMachine(int frameComplete)
{
    const BusFrame &frame = m_reader.Frame();
    const std::uint32_t main = m_mainSerial.load();
    const std::uint32_t state = g_BusState.load();
    ReportState(state);
    switch (state) {
    case kBusStateFind: {
        bool found = false;
        // The loop runs to the end of the list, so with several units of one type the last one
        // listed is kept.
        for (int entry = 0; entry < g_BusUnits.count; ++entry) {
            const BusUnit &unit = g_BusUnits.units[static_cast<std::size_t>(entry)];
            if (unit.type == BusDecoder) {
                m_mainSerial = unit.serial;
                found = true;
            } else if (unit.type == BusDaisyDecoder) {
                m_daisySerial = unit.serial;
            }
        }
        if (!found)
            break;
        // The local main still holds the serial read before the loop, hence MainAddress().
        RequestUnitStatus(MainAddress());
        m_link.PostNotice(WM_DECODER_PASSINGS);
        MoveState(state, kBusStateStopped);
        break;
    }
    case kBusStateStopped:
        if (!IsMainStatus(frameComplete) || !(StatusFlags(frame) & kBusyFlags & 1))
            break;
        // The notice depends on the move, so a state set by timing control in the meantime
        // suppresses it.
        if (MoveState(state, kBusStateIdle) && m_engine.m_bRecoveryPromptPending.load())
            m_link.PostNotice(WM_DECODER_HAS_DATA);
        break;
    case kBusStateSessionStart:
        StopDecoders(0);
        StopInterface();
        // Reading must restart at record 0 along with the cleared memory. With an old index of
        // 250, a new session holding 3 records would fail the test stored > next and nothing would
        // be read.
        g_DecoderSeq = 0;
        m_race.m_elapsed = 0.0;
        RequestUnitStatus(MainAddress());
        MoveState(state, kBusStateClear);
        break;
    case kBusStateClear:
        // A running decoder reports 5, and 5 & 0xCD is not 0, so the clear waits until it has
        // stopped.
        if (!IsMainStatus(frameComplete) || (StatusFlags(frame) & kBusyFlags) != 0)
            break;
        ClearDecoders(0);
        RequestUnitStatus(MainAddress());
        MoveState(state, kBusStateCleared);
        break;
    case kBusStateCleared:
        if (!IsMainStatus(frameComplete) || StoredCount(frame) != 0)
            break;
        PrepareInterface();
        RequestUnitClock(MainAddress());
        MoveState(state, kBusStateDecoderClockZero);
        break;
    case kBusStateDecoderClockZero:
        if (!frameComplete || !frame.IsFrom(BusDecoder, main) ||
            frame.Command() != kCommandVersionClock || !ClockIsZero(frame))
            break;
        RequestUnitClock(BusUnitAddress(BusInterface, 0));
        MoveState(state, kBusStateInterfaceClockZero);
        break;
    case kBusStateInterfaceClockZero:
        // Only the unit type is compared, so an interface with any serial satisfies the wait.
        if (!frameComplete || frame.UnitType() != BusInterface ||
            frame.Command() != kCommandVersionClock || !ClockIsZero(frame))
            break;
        RequestUnitClock(BusUnitAddress(BusInterface, 0));
        MoveState(state, kBusStateStart);
        break;
    case kBusStateStart:
        StartDecoders(0);
        StartInterface();
        RequestUnitStatus(MainAddress());
        MoveState(state, kBusStateStarting);
        break;
    case kBusStateStarting:
        if (!IsMainStatus(frameComplete) || (StatusFlags(frame) & kRunningMask) != kRunning)
            break;
        // Timing is flagged only if the move took hold; a stop that came first keeps its state.
        if (MoveState(state, kBusStateRun))
            m_race.m_bTiming = 1;
        break;
    case kBusStateRun:
        if (frameComplete)
            RunStep(frame);
        break;
    case kBusStateRecover:
        RequestUnitStatus(MainAddress());
        MoveState(state, kBusStateRecovery);
        break;
    case kBusStateRecovery: {
        if (!IsMainStatus(frameComplete))
            break;
        const std::uint32_t stored = StoredCount(frame);
        const std::uint32_t next = g_DecoderSeq.load();
        if (stored > next) {
            // The recovery is complete once the index reaches what the decoder holds; the
            // outstanding count alone would end a recovery that does not begin at index 0
            // before its last records came.
            m_engine.m_busRecoverCount = static_cast<int>(stored);
            // With 250 stored and next at 120, the target count is 250 and this read asks for 100
            // records from index 120; RunStep fetches the rest.
            ReadBusMemory(main, next, std::min(stored - next, kMaxRecordsPerRead));
        } else {
            m_link.EndBusRecovery();
        }
        MoveState(state, kBusStateRun);
        break;
    }
    default:
        break;
    }
    ReportState(g_BusState.load());
}

// On failure the newer state stays and is acted on in the next pass, but requests already sent by
// the step are not taken back.
bool HxaBusProtocol::MoveState(std::uint32_t from, std::uint32_t to)
{
    // Timing control sets the state from the user-interface thread while a pass runs: a stop,
    // a session start or a recovery asked for in the meantime must not be overwritten.
    return g_BusState.compare_exchange_strong(from, to);
}

void HxaBusProtocol::RunStep(const BusFrame &frame)
{
    const std::uint32_t main = m_mainSerial.load();
    const std::uint32_t daisy = m_daisySerial.load();
    if (IsStatusReply(frame, BusDecoder, main)) {
        const std::uint32_t stored = StoredCount(frame);
        const std::uint32_t next = g_DecoderSeq.load();
        // Equal counts send nothing, so the exchange rests until another status frame shows more
        // records.
        if (stored > next)
            ReadBusMemory(main, next,
                          std::min(stored - next, m_engine.m_bRecovering.load()
                                                      ? kMaxRecordsPerRecoveryRead
                                                      : kMaxRecordsPerRead));
    } else if (IsMemoryReply(frame, BusDecoder, main)) {
        HandOffRecords(frame);
        m_link.PostNotice(WM_DECODER_PASSINGS);
        RequestUnitStatus(MainAddress());
    } else if (IsStatusReply(frame, BusDaisyDecoder, daisy)) {
        // Each stored record of the daisy decoder is acknowledged once; a stop of the reader
        // ends the run, which takes one frame time per record.
        const std::uint32_t stored = StoredCount(frame);
        // With 7 stored and the index at 4, records 4, 5 and 6 are acknowledged; a repeated status
        // of 7 then sends nothing.
        while (stored > m_daisyNextIndex && !m_link.SleepUnlessStopped(0))
            SendBusCommand209(daisy, m_daisyNextIndex++, true);
    } else if (IsMemoryReply(frame, BusDaisyDecoder, daisy)) {
        RequestUnitStatus(BusUnitAddress(BusDaisyDecoder, daisy));
    }
}

// A 35-byte payload gives (35 - 2) / 11 = 3 records, at offsets 2, 13 and 24; the division drops
// an incomplete last record. Indexes count up from the one in the frame, not from g_DecoderSeq.
void HxaBusProtocol::HandOffRecords(const BusFrame &frame)
{
    const std::uint32_t first = static_cast<std::uint32_t>(frame.Number(0, 2));
    const std::size_t records = (frame.PayloadLength() - 2) / kRecordSize;
    for (std::size_t i = 0; i < records; ++i) {
        const std::size_t at = 2 + i * kRecordSize;
        // The last two bytes are passed in reverse order, byte 10 of the record before byte 9.
        m_link.HandOffCrossing({first + static_cast<std::uint32_t>(i),
                                static_cast<std::uint32_t>(frame.Number(at, 3)),
                                static_cast<std::uint32_t>(frame.Number(at + 3, 2)),
                                static_cast<std::uint32_t>(frame.Number(at + 5, 4)),
                                frame.Byte(at + 10), frame.Byte(at + 9), 1});
        if (g_Sound.load() == 1)
            SystemBeep();
    }
}
