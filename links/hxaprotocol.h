#pragma once

#include "links/busframereader.h"
#include "links/decoderprotocol.h"
#include "links/decodervalues.h"
#include "links/protocollink.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class CRaceData;
class CRaceEngine;

// One unit of the bus: its address (type × 2^24 + serial), serial and unit type.
struct BusUnit
{
    std::uint32_t address = 0;
    std::uint32_t serial = 0;
    int type = 0;
};

constexpr int kMaxBusUnits = 32;

// The units the interface last listed; entry 0 is the interface itself. Written and read on
// the reader thread only (and emptied when a reader is about to start).
struct BusUnitTable
{
    std::array<BusUnit, kMaxBusUnits> units{};
    int count = 0;
};
extern BusUnitTable g_BusUnits;

// The states of g_BusState besides those that timing control sets (decodervalues.h).
constexpr std::uint32_t kBusStateIdle = 0;
constexpr std::uint32_t kBusStateFind = 1;
constexpr std::uint32_t kBusStateClear = 2;
constexpr std::uint32_t kBusStateCleared = 3;
constexpr std::uint32_t kBusStateDecoderClockZero = 4;
constexpr std::uint32_t kBusStateInterfaceClockZero = 5;
constexpr std::uint32_t kBusStateStart = 7;
constexpr std::uint32_t kBusStateStarting = 8;
constexpr std::uint32_t kBusStateRun = 9;
constexpr std::uint32_t kBusStateRecovery = 13;

// The bus interface with its decoder and daisy-chained decoder, on a 19200-baud serial line:
// the start sequence, the unit list, each unit's version and clock, the session start (stop,
// clear the stored crossings, zero the clocks, start), and the crossings read from the main
// decoder's memory by index, which also serve the recovery after a restart. Decoder times
// are in ticks of 1/16000 s.
//
// Every pass of the reader runs the frame reader, the frame handler and the state machine;
// the one-second poll and the stop come from the user-interface thread. Requests go straight
// to the decoder's serial line, each frame in one write, every write under one lock.
class HxaBusProtocol : public DecoderProtocol
{
public:
    // The "AccessWord" of settings section "HXA": the 8 printable characters the interface
    // expects at start. Never logged or shown.
    static constexpr const char *kAccessWordSection = "HXA";
    static constexpr const char *kAccessWordKey = "AccessWord";
    static constexpr const char *kDefaultAccessWord = "HXABUS01";
    static constexpr std::size_t kAccessWordLength = 8;
    // The most records one memory read asks for: a reply of 100 records fits the frame buffer
    // with room to spare. While recovering, later reads ask for this many at most.
    static constexpr std::uint32_t kMaxRecordsPerRead = 100;
    static constexpr std::uint32_t kMaxRecordsPerRecoveryRead = 10;
    static constexpr std::size_t kRecordSize = 11;

    // The bytes come from the link's channel unless a source is given.
    explicit HxaBusProtocol(ProtocolLink &link, DecoderByteSource source = {});

    void ResetForReader() override;
    void BeginReaderThread() override;
    void ReadPass() override;
    void Poll() override { PollBusDecoder(); }
    void StopTiming() override;

    int ReadBusFrame();
    void HandleBusFrame(int frameComplete);
    void StepBusStateMachine(int frameComplete);
    // While timing: the main decoder's clock, and its status in the states that wait for one
    // (a decoder need not report by itself, and no state has a time-out).
    void PollBusDecoder();

    // The requests, each one whole frame.
    void ResetBus();
    void BusStartInterface();
    void SendBusAccessWord();
    void RequestBusUnitList();
    void RequestUnitStatus(std::uint32_t unitAddress);
    void RequestUnitClock(std::uint32_t unitAddress);
    void RequestUnitClockOf(int unitType, std::uint32_t serial);
    void ReadBusMemory(std::uint32_t serial, std::uint32_t first, std::uint32_t count);
    void StartDecoders(std::uint32_t serial);
    void StopDecoders(std::uint32_t serial);
    void ClearDecoders(std::uint32_t serial);
    void PrepareInterface();
    void StartInterface();
    void StopInterface();
    void SendBusCommand209(std::uint32_t serial, std::uint32_t index, bool daisy);
    void SendBusCR();

    std::uint32_t MainDecoderSerial() const { return m_mainSerial.load(); }
    std::uint32_t DaisyDecoderSerial() const { return m_daisySerial.load(); }

    // Told of every state the machine acts in and moves to, once per change, on the reader
    // thread; a state set by timing control is seen at the reader's next pass. Set only while
    // no reader runs.
    void SetStateObserver(std::function<void(std::uint32_t state)> observer);

    // The bytes of the frame in hand.
    std::size_t BufferedBytes() const { return m_reader.BufferedBytes(); }

private:
    void WriteFrame(int unitType, std::uint32_t serial, int command,
                    const std::vector<std::uint8_t> &payload = {});
    void WriteBytes(const std::uint8_t *data, std::size_t size);
    void HandleInterfaceFrame(const BusFrame &frame);
    void TakeUnitList(const BusFrame &frame);
    // State 9: reads what the main decoder holds and hands its records over.
    void RunStep(const BusFrame &frame);
    void HandOffRecords(const BusFrame &frame);
    bool IsMainStatus(int frameComplete) const;
    // The state machine's own move, unless timing control set another state meanwhile.
    bool MoveState(std::uint32_t from, std::uint32_t to);
    std::uint32_t MainAddress() const;
    void ReportState(std::uint32_t state);

    ProtocolLink &m_link;
    CRaceEngine &m_engine;
    CRaceData &m_race;
    DecoderByteSource m_source;
    BusFrameReader m_reader;
    std::mutex m_writeMutex;
    std::string m_accessWord;
    std::atomic<std::uint32_t> m_mainSerial{0};
    std::atomic<std::uint32_t> m_daisySerial{0};
    // Never reset: the daisy decoder's records are only acknowledged, once each.
    std::uint32_t m_daisyNextIndex = 0;
    bool m_startSequenceSent = false;

    std::mutex m_observerMutex;
    std::function<void(std::uint32_t)> m_stateObserver;
    std::uint32_t m_reportedState = 0xFFFFFFFF;
};
