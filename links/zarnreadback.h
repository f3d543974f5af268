#pragma once

#include "links/decodercrossings.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

// The read-back of the crossings a ZARN decoder stored while the program was not there. The
// decoder goes on timing meanwhile: its live crossings come before its answer to the range
// request and between the crossings it sends again. Every crossing that arrives while the
// read-back runs waits here, by its sequence number, until all before it are in; so the session
// takes, in order and each once, every crossing from the next one it lacks up to the last the
// decoder named in its range reply, and the live ones after them. A crossing that did not come
// live is asked for, one at a time; one that came live is not asked for again. A live crossing
// beyond a sequence that never came (a frame lost on the line) has that one asked for too. No
// crossing ends the read-back before the range reply.
//
// A decoder that does not answer is asked again at the one-second poll after a whole second;
// after kAsksBeforeGivingUp unanswered asks the read-back goes on without what was asked: without
// the stored crossings when the range never came, without the one crossing otherwise.
//
// The state changes under the read-back's own mutex, from the reader thread (crossings, the range
// reply, the end of each pass) and from the window's (start, end, the poll); the link hands
// crossings on and writes requests only after Next has returned, without it.
class ZarnReadBack
{
public:
    static constexpr int kAsksBeforeGivingUp = 3;

    // What the link does next.
    struct Step
    {
        enum class Kind {
            Wait,     // nothing until the decoder sends more
            Take,     // the crossing goes to scoring; then Next again
            Ask,      // the stored crossing of the sequence is asked for
            AskRange, // the range request is sent again
            Finished, // every crossing is in: the recovery has ended
        };
        Kind kind = Kind::Wait;
        CrossingWords crossing{};
        std::uint32_t sequence = 0;
    };

    // A read-back from the sequence on; the range request has just been sent.
    void Start(std::uint32_t next);
    // Timing started or stopped: what waits here is no part of the session that follows.
    void End();
    bool Running() const { return m_running.load(); }

    // A crossing the decoder sent, live or again on request: false when no read-back runs (the
    // link takes it as usual), else kept for its turn. A crossing sent again whose turn has
    // passed is one the session has: it is dropped.
    bool Keep(const CrossingWords &crossing, bool resent);
    // The range reply: `count` crossings held, the first of them `first`.
    void TakeRange(std::uint32_t count, std::uint32_t first);
    // The next step of the read-back; after a Take, the one after it.
    Step Next();
    // The one-second poll. True when it gave up a crossing asked for, which is then missing.
    bool Poll();

    // The next sequence to take.
    std::uint32_t NextSequence() const;

private:
    enum class Phase { Off, AwaitingRange, Fetching };

    void Progressed();
    void Stop();

    mutable std::mutex m_mutex;
    std::atomic<bool> m_running{false};
    Phase m_phase = Phase::Off;
    std::uint32_t m_next = 0;
    // The last sequence to take: the last one stored, or a later one that came live.
    std::uint32_t m_end = 0;
    // False when the decoder holds nothing, or never told what: then nothing is asked for.
    bool m_asking = false;
    std::map<std::uint32_t, CrossingWords> m_waiting;
    bool m_rangeAsked = false;
    // The crossing asked for and not yet come, and the one asked for last.
    std::optional<std::uint32_t> m_asked;
    std::optional<std::uint32_t> m_lastAsked;
    // The polls since the awaited answer was asked for, and how often it was asked.
    int m_pollsUnanswered = 0;
    int m_asks = 0;
};
