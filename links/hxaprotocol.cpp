/*
 * Speaks the framed protocol of a decoder bus: it turns incoming bytes into frames, updates the
 * engine from them and sends commands back. ResetForReader prepares a fresh start, after which
 * each ReadPass reads, handles a frame and steps the state machine. The first pass sends the start
 * sequence; from then on the interface's answers drive the exchange, a status leading to a unit
 * list and the list to clock requests. Outgoing bytes all pass through WriteBytes, whose mutex
 * keeps frames from different threads apart.
 */
#include "links/hxaprotocol.h"

#include "engine/options.h"
#include "engine/raceengine.h"
#include "engine/settingsstore.h"
#include "engine/windowmessages.h"
#include "links/serialline.h"
#include "platform/messagebox.h"

BusUnitTable g_BusUnits;

namespace {

constexpr std::uint8_t kCarriageReturn = 0x0D;

// Some values occur twice because their meaning depends on the unit type addressed: 2 stops
// decoders but prepares the interface, 3 clears decoders but starts the interface. A switch
// therefore has to settle the unit type first.
enum BusCommand : int {
    CommandStatus = 0,
    CommandStartDecoders = 1,
    CommandStopDecoders = 2,
    CommandPrepareInterface = 2,
    CommandClearDecoders = 3,
    CommandStartInterface = 3,
    CommandStopInterface = 4,
    CommandAccessWord = 5,
    CommandResetBus = 16,
    CommandListOrMemory = 128,
    CommandVersionClock = 129,
    CommandAcknowledge = 209,
};

bool IsPrintable(const std::string &text)
{
    for (const char c : text)
        if (c < 0x20 || c > 0x7E)
            return false;
    return true;
}

// Writes each value as 16 bits, high byte first: 0x1234 becomes 0x12, 0x34. Bits above the lower
// 16 are lost.
std::vector<std::uint8_t> Words(std::initializer_list<std::uint32_t> words)
{
    std::vector<std::uint8_t> bytes;
    for (const std::uint32_t word : words) {
        bytes.push_back(static_cast<std::uint8_t>(word >> 8));
        bytes.push_back(static_cast<std::uint8_t>(word));
    }
    return bytes;
}

} // namespace

HxaBusProtocol::HxaBusProtocol(ProtocolLink &link, DecoderByteSource source)
    : m_link(link), m_engine(link.Engine()), m_race(link.Engine().RaceData()),
      m_source(source ? std::move(source) : LinkByteSource(link))
{
}

void HxaBusProtocol::ResetForReader()
{
    // Makes the next HandleBusFrame send the start sequence again.
    m_startSequenceSent = false;
    m_reader.Reset();
    // A fresh channel may lead to another bus: its units are learnt anew.
    g_BusUnits = BusUnitTable{};
    m_mainSerial = 0;
    m_daisySerial = 0;
    m_accessWord = ReadSettingString(kSettingsRoot, kAccessWordSection, kAccessWordKey,
                                     std::string(kDefaultAccessWord));
    if (m_accessWord.size() != kAccessWordLength || !IsPrintable(m_accessWord)) {
        m_accessWord = kDefaultAccessWord;
        // The standard word replaces an unusable setting for any decoder type; only the message
        // depends on this one being selected.
        if (m_link.DecoderType() == DecoderHxa)
            PostMessageBox(std::string("The setting \"") + kAccessWordKey + "\" of section \"" +
                               kAccessWordSection +
                               "\" must be 8 printable characters; the standard access word "
                               "is used.",
                           "Tavrick", MB_OK, MB_ICONWARNING);
    }
}

void HxaBusProtocol::BeginReaderThread()
{
    g_BusState = kBusStateFind;
}

void HxaBusProtocol::SetStateObserver(std::function<void(std::uint32_t)> observer)
{
    std::lock_guard lock(m_observerMutex);
    m_stateObserver = std::move(observer);
    // Makes the next report reach the new observer even if the state has not changed since the
    // last one.
    m_reportedState = 0xFFFFFFFF;
}

// Passes on changes only. The observer runs with m_observerMutex held, so it must not call
// ReportState or SetStateObserver itself; in return, a replaced observer is no longer running once
// SetStateObserver returns.
void HxaBusProtocol::ReportState(std::uint32_t state)
{
    std::lock_guard lock(m_observerMutex);
    if (!m_stateObserver || state == m_reportedState)
        return;
    m_reportedState = state;
    m_stateObserver(state);
}

void HxaBusProtocol::ReadPass()
{
    const int complete = ReadBusFrame();
    HandleBusFrame(complete);
    // Runs on each pass, with or without a complete frame.
    StepBusStateMachine(complete);
}

int HxaBusProtocol::ReadBusFrame()
{
    return m_reader.ReadBusFrame(m_source, [this] { SendBusCR(); });
}

void HxaBusProtocol::HandleBusFrame(int frameComplete)
{
    // A frame completed in this first pass is not looked at: it was read before the bus was reset.
    if (!m_startSequenceSent) {
        ResetBus();
        SendBusCR();
        SendBusCR();
        BusStartInterface();
        SendBusAccessWord();
        m_startSequenceSent = true;
        return;
    }
    if (!frameComplete)
        return;
    const BusFrame &frame = m_reader.Frame();
    if (frame.Serial() == 0)
        return;
    switch (frame.UnitType()) {
    case BusInterface:
        HandleInterfaceFrame(frame);
        break;
    case BusDecoder:
        if (frame.Command() != CommandVersionClock || !frame.HasPayload(2))
            break;
        m_engine.m_decoderVerMajor = frame.Byte(0);
        m_engine.m_decoderVerMinor = frame.Byte(1);
        // The clock occupies bytes 4 to 9, hence the test for 10 bytes; a shorter answer still
        // delivers the version. Ticks are divided by the rate, so at 1000 ticks a second 90500
        // would become 90.5 seconds.
        if (frame.HasPayload(10))
            m_race.m_elapsed = static_cast<double>(frame.Number(4, 6)) /
                               static_cast<double>(g_TicksPerSecond.load());
        m_link.PostNotice(WM_DECODER_STATUS);
        break;
    case BusDaisyDecoder:
        // Just the version is taken from this unit; the race's elapsed time comes from the
        // BusDecoder answer alone.
        if (frame.Command() != CommandVersionClock || !frame.HasPayload(2))
            break;
        m_engine.m_daisyVerMajor = frame.Byte(0);
        m_engine.m_daisyVerMinor = frame.Byte(1);
        m_link.PostNotice(WM_DECODER_STATUS);
        break;
    default:
        break;
    }
}

void HxaBusProtocol::HandleInterfaceFrame(const BusFrame &frame)
{
    switch (frame.Command()) {
    // A status answer, such as the one BusStartInterface asks for, is the cue to request the unit
    // list.
    case CommandStatus:
        RequestBusUnitList();
        break;
    case CommandListOrMemory:
        TakeUnitList(frame);
        break;
    case CommandVersionClock:
        if (!frame.HasPayload(2))
            break;
        m_engine.m_interfaceVerMajor = frame.Byte(0);
        m_engine.m_interfaceVerMinor = frame.Byte(1);
        m_link.PostNotice(WM_DECODER_PASSINGS);
        break;
    default:
        break;
    }
}

void HxaBusProtocol::TakeUnitList(const BusFrame &frame)
{
    // Four bytes describe one unit, and a remainder is ignored. A payload of 12 gives 3 listed
    // units and a count of 4 with the interface itself, read from offsets 0, 4 and 8. The count is
    // capped at kMaxBusUnits, so surplus units are skipped.
    const std::size_t listed = frame.PayloadLength() / 4;
    const int count = static_cast<int>(std::min<std::size_t>(listed + 1, kMaxBusUnits));
    g_BusUnits.count = count;
    // The interface is not part of its own list and takes entry 0 with serial 0; its real serial,
    // from the frame, goes to the engine.
    g_BusUnits.units[0] = {BusUnitAddress(BusInterface, 0), 0, BusInterface};
    m_engine.m_interfaceSerial = static_cast<int>(frame.Serial());
    m_link.PostNotice(WM_DECODER_PASSINGS);
    RequestUnitClockOf(BusInterface, 1);
    for (int entry = 1; entry < count; ++entry) {
        const std::size_t offset = static_cast<std::size_t>(entry - 1) * 4;
        BusUnit &unit = g_BusUnits.units[static_cast<std::size_t>(entry)];
        unit.address = static_cast<std::uint32_t>(frame.Number(offset, 4));
        unit.serial = BusAddressSerial(unit.address);
        unit.type = BusAddressType(unit.address);
        if (unit.type == BusDecoder) {
            // If several decoders are listed, the last one's serial remains here, and
            // PollBusDecoder asks that one for its clock.
            m_engine.m_decoderSerial = static_cast<int>(unit.serial);
            RequestUnitClockOf(BusDecoder, unit.serial);
        } else if (unit.type == BusDaisyDecoder) {
            m_engine.m_daisySerial = static_cast<int>(unit.serial);
            RequestUnitClockOf(BusDecoder, unit.serial);
        }
    }
}

void HxaBusProtocol::PollBusDecoder()
{
    if (!m_race.m_bTiming.load())
        return;
    // The answer comes back through HandleBusFrame and refreshes m_elapsed.
    RequestUnitClockOf(BusDecoder, static_cast<std::uint32_t>(m_engine.m_decoderSerial.load()));
    // The status request goes to the unit of m_mainSerial, which is kept apart from the engine's
    // m_decoderSerial used above, and only in these five states.
    switch (g_BusState.load()) {
    case kBusStateClear:
    case kBusStateCleared:
    case kBusStateStarting:
    case kBusStateRun:
    case kBusStateRecovery:
        RequestUnitStatus(MainAddress());
        break;
    default:
        break;
    }
}

void HxaBusProtocol::StopTiming()
{
    StopDecoders(0);
    StopInterface();
}

std::uint32_t HxaBusProtocol::MainAddress() const
{
    return BusUnitAddress(BusDecoder, m_mainSerial.load());
}

void HxaBusProtocol::WriteBytes(const std::uint8_t *data, std::size_t size)
{
    // Holds for one call, so a frame has to be passed in a single piece to stay whole. Without an
    // open line the bytes are discarded silently.
    std::lock_guard lock(m_writeMutex);
    if (CSerialLine *line = g_pDecoderLine.load())
        line->Write(data, static_cast<int>(size));
}

void HxaBusProtocol::WriteFrame(int unitType, std::uint32_t serial, int command,
                                const std::vector<std::uint8_t> &payload)
{
    const std::vector<std::uint8_t> frame = BuildBusFrame(unitType, serial, command, payload);
    WriteBytes(frame.data(), frame.size());
}

void HxaBusProtocol::ResetBus() { WriteFrame(BusInterface, 0, CommandResetBus); }
// Despite its name this sends a status request; the command that starts the interface is sent by
// StartInterface.
void HxaBusProtocol::BusStartInterface() { WriteFrame(BusInterface, 0, CommandStatus); }

// Needs ResetForReader to have run, which guarantees a word of the required length. The characters
// are sent as they are, without a terminator.
void HxaBusProtocol::SendBusAccessWord()
{
    WriteFrame(BusInterface, 0, CommandAccessWord,
               std::vector<std::uint8_t>(m_accessWord.begin(), m_accessWord.end()));
}

void HxaBusProtocol::RequestBusUnitList() { WriteFrame(BusInterface, 1, CommandListOrMemory); }

void HxaBusProtocol::RequestUnitStatus(std::uint32_t unitAddress)
{
    WriteFrame(BusAddressType(unitAddress), BusAddressSerial(unitAddress), CommandStatus);
}

void HxaBusProtocol::RequestUnitClock(std::uint32_t unitAddress)
{
    WriteFrame(BusAddressType(unitAddress), BusAddressSerial(unitAddress), CommandVersionClock);
}

void HxaBusProtocol::RequestUnitClockOf(int unitType, std::uint32_t serial)
{
    WriteFrame(unitType, serial, CommandVersionClock);
}

// Command 128 asks a decoder for memory but the interface for its unit list. Both numbers travel
// as 16 bits, so values above 65535 lose their upper part.
void HxaBusProtocol::ReadBusMemory(std::uint32_t serial, std::uint32_t first, std::uint32_t count)
{
    WriteFrame(BusDecoder, serial, CommandListOrMemory, Words({first, count}));
}

void HxaBusProtocol::StartDecoders(std::uint32_t serial)
{
    WriteFrame(BusDecoder, serial, CommandStartDecoders);
}

void HxaBusProtocol::StopDecoders(std::uint32_t serial)
{
    WriteFrame(BusDecoder, serial, CommandStopDecoders);
}

void HxaBusProtocol::ClearDecoders(std::uint32_t serial)
{
    WriteFrame(BusDecoder, serial, CommandClearDecoders);
}

void HxaBusProtocol::PrepareInterface() { WriteFrame(BusInterface, 0, CommandPrepareInterface); }
void HxaBusProtocol::StartInterface() { WriteFrame(BusInterface, 0, CommandStartInterface); }
void HxaBusProtocol::StopInterface() { WriteFrame(BusInterface, 0, CommandStopInterface); }

// The payload is three words. An index of 0x0123 is sent as 00 10 01 23 00 00, and an index above
// 0xFFFF is cut to its lower 16 bits.
void HxaBusProtocol::SendBusCommand209(std::uint32_t serial, std::uint32_t index, bool daisy)
{
    WriteFrame(daisy ? BusDaisyDecoder : BusDecoder, serial, CommandAcknowledge,
               Words({0x0010, index, 0x0000}));
}

// A bare byte outside any frame, but sent under the same mutex, so it cannot land inside a frame
// being written.
void HxaBusProtocol::SendBusCR()
{
    WriteBytes(&kCarriageReturn, 1);
}
