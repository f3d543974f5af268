#pragma once

#include "tests/support/ptypair.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The bus interface at the far end of the decoder's serial line, with a decoder and a
// daisy-chained decoder behind it: a pseudo-terminal whose slave the program opens as its
// port. It speaks the bus frames (0xAA, unit type, serial, payload length, command, payload,
// CRC-16/XMODEM; big-endian), answers requests as the units would, keeps every byte and
// every good frame it received, and lets a test store crossings in a decoder's memory or
// send frames of its own.
//
// The interface answers its status request at once; every other request waits until the
// access word was sent. The units' clocks count 16000 ticks a second; preparing the
// interface holds them at zero until a start.
class HxaBusPeer
{
public:
    static constexpr int kInterface = 1;
    static constexpr int kDecoder = 2;
    static constexpr int kDaisy = 130;

    struct Frame
    {
        int type = 0;
        std::uint32_t serial = 0;
        int command = 0;
        std::string payload;
    };

    struct Record
    {
        std::uint32_t tx = 0;
        std::uint64_t ticks = 0;
        std::uint8_t power = 0;
        std::uint8_t hits = 0;
    };

    HxaBusPeer(std::string accessWord, std::uint32_t interfaceSerial, std::uint32_t decoderSerial,
               std::uint32_t daisySerial);
    ~HxaBusPeer();
    HxaBusPeer(const HxaBusPeer &) = delete;
    HxaBusPeer &operator=(const HxaBusPeer &) = delete;

    const std::string &PortPath() const { return m_pty.SlavePath(); }

    // The bytes of a frame as the bus carries them.
    static std::string EncodeFrame(int type, std::uint32_t serial, int command,
                                   const std::string &payload = {});
    static std::uint16_t Crc16(const std::string &bytes);
    // Big-endian number of `size` bytes.
    static std::string Number(std::uint64_t value, int size);

    // Every byte received, and the frames with a good CRC among them, in order.
    std::string Received() const;
    std::vector<Frame> Requests() const;
    // Bytes received outside any good frame that are not the CR sent after each frame.
    std::size_t StrayBytes() const;
    // Waits until a frame received as the `from`-th or later satisfies the test.
    bool WaitForRequest(const std::function<bool(const Frame &)> &wanted,
                        std::chrono::milliseconds timeout, std::size_t from = 0) const;

    // Adds a crossing to the memory of the decoder with that serial; a running decoder then
    // reports its status by itself.
    void StoreRecord(std::uint32_t serial, const Record &record);
    void SetRunning(std::uint32_t serial, bool running);
    std::size_t StoredCount(std::uint32_t serial) const;
    // Memory replies begin this many records before the index asked for.
    void SetMemoryOverlap(std::uint32_t records);
    // Bytes to put on the line as they stand (noise, frames of the test's own).
    void SendRaw(const std::string &bytes);
    void SendFrame(int type, std::uint32_t serial, int command, const std::string &payload);

private:
    struct Unit
    {
        int type = 0;
        std::uint32_t serial = 0;
        bool running = false;
        std::vector<Record> memory;
    };

    void Run();
    void TakeBytes(const std::string &bytes);
    void Answer(const Frame &frame);
    void AnswerUnit(Unit &unit, const Frame &frame);
    std::string StatusPayload(const Unit &unit) const;
    std::string ClockPayload() const;
    std::uint64_t ClockTicks() const;
    void Queue(const std::string &bytes);

    PtyPair m_pty;
    const std::string m_accessWord;
    const std::uint32_t m_interfaceSerial;
    std::vector<Unit> m_units;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::string m_received;
    std::string m_pending;
    std::vector<Frame> m_requests;
    std::size_t m_strayBytes = 0;
    std::string m_outbox;
    bool m_accessGranted = false;
    bool m_clockHeld = false;
    std::chrono::steady_clock::time_point m_clockStart;
    std::uint32_t m_overlap = 0;

    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
