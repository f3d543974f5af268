#pragma once

#include "tests/peers/decoderpeerchannel.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// One crossing as the ZARN decoder reports it.
struct ZarnCrossing
{
    std::uint32_t sequence = 0;
    std::uint32_t txId = 0;
    std::uint32_t hits = 0;
    std::uint32_t seconds = 0; // since 2000-01-01 00:00:00
    std::uint16_t fraction = 0; // 1/65536 s
    bool lowBattery = false;
    std::uint8_t loop = 0;
    std::uint8_t power = 0;
    std::int32_t offsetSeconds = 0;
    std::uint16_t offsetFraction = 0;
};

// The crossing of the sequence number in a field of racers who cross in turn (transponders
// from 1000), at the decoder time given in 1/65536 s since 2000.
inline ZarnCrossing FieldZarnCrossing(std::uint32_t sequence, std::uint32_t racers, std::uint64_t ticks)
{
    ZarnCrossing crossing;
    crossing.sequence = sequence;
    crossing.txId = 1000 + (sequence - 1) % racers;
    crossing.hits = 50;
    crossing.seconds = static_cast<std::uint32_t>(ticks >> 16);
    crossing.fraction = static_cast<std::uint16_t>(ticks & 0xFFFF);
    crossing.power = 120;
    crossing.loop = 1;
    return crossing;
}

// CRC-32 of the ZARN frames: polynomial 0x04C11DB7, initial value 0xFFFFFFFF, most significant
// bit first, no reflection, complemented at the end. Written here from the frame description,
// table-driven, apart from the program's own.
std::uint32_t ZarnPeerCrc(const std::string &bytes);

// A fake ZARN decoder at the far end of a decoder link, serial or TCP, with or without the
// 6-byte header extension. It sends what the test asks, keeps stored crossings, and on its own
// thread reads the link's requests and answers them as the decoder does: the stored range
// (id 257) to 0x8101, a stored crossing again (id 258) to 0x8102, and, once given a status, the
// status (id 513) to 0x8001 and 0x8201. Every request is recorded, and so is every frame from
// the link that breaks the frame rules.
class ZarnDecoderPeer
{
public:
    struct Request
    {
        std::uint16_t id;
        std::string payload;
    };

    ZarnDecoderPeer(DecoderPeerChannel::Kind kind, bool headerExtension,
                    const std::string &tcpAddress = "127.0.0.1", int tcpPort = 0);
    ~ZarnDecoderPeer();

    DecoderPeerChannel &Channel() { return m_channel; }

    // The whole frame of a message, as this decoder sends it.
    std::string Frame(std::uint16_t id, const std::string &payload) const;
    static std::string Frame(std::uint16_t id, const std::string &payload, bool headerExtension);
    static std::string CrossingPayload(const ZarnCrossing &crossing);
    // Identity (17 characters), version (4), clock (21), then at byte 59 (plus the extension
    // length when it is in use) the free text.
    static std::string InfoPayload(const std::string &identity, const std::string &version,
                                   const std::string &clock, const std::string &freeText,
                                   bool headerExtension);
    // Version, `entries` six-byte entries, then the GPS flag, two satellite characters and the
    // two texts of 12 and 13 characters.
    static std::string StatusPayload(std::uint16_t version, std::uint8_t entries, bool gpsSync,
                                     const std::string &satellites, const std::string &info1,
                                     const std::string &info2);

    void Send(const std::string &bytes) { m_channel.Write(bytes); }
    void SendFrame(std::uint16_t id, const std::string &payload) { Send(Frame(id, payload)); }
    void SendCrossing(const ZarnCrossing &crossing);

    void Store(const std::vector<ZarnCrossing> &crossings);
    void AnswerStatusWith(const std::string &statusPayload);
    // What the decoder does on its own before it answers a request (it times on: it stores and
    // sends crossings), run on the decoder's thread with the request.
    void BeforeAnswering(std::function<void(const Request &)> action);
    // How the decoder answers the range request: at once (the default), after the delay, or
    // never (nullopt); and whether it sends stored crossings again when asked.
    void AnswerRangeAfter(std::optional<std::chrono::milliseconds> delay);
    void AnswerResends(bool answer);
    // The decoder times on, on a thread of its own: from the sequence on, `perSecond` crossings
    // a second, each made by `make`, stored and sent live, until StopTimingOn or the end.
    void TimeOn(std::uint32_t firstSequence, double perSecond,
                std::function<ZarnCrossing(std::uint32_t)> make);
    // The crossings timed on stop; the sequence of the last one sent (0 when none was).
    std::uint32_t StopTimingOn();

    std::vector<Request> Requests() const;
    // True once a recorded request satisfies the test within the time.
    bool WaitForRequest(const std::function<bool(const std::vector<Request> &)> &done,
                        int timeoutMs) const;
    int BrokenFrames() const { return m_brokenFrames.load(); }

private:
    void TakeRequests();
    void Answer(const Request &request);

    const bool m_headerExtension;
    DecoderPeerChannel m_channel;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<Request> m_requests;
    std::map<std::uint32_t, ZarnCrossing> m_stored;
    std::string m_status;
    std::shared_ptr<std::function<void(const Request &)>> m_beforeAnswering;
    std::string m_incoming;
    std::atomic<int> m_brokenFrames{0};
    std::optional<std::chrono::milliseconds> m_rangeDelay{std::chrono::milliseconds(0)};
    bool m_answerResends = true;
    std::atomic<bool> m_timingOn{false};
    std::atomic<std::uint32_t> m_lastTimed{0};
    std::thread m_timing;
};
