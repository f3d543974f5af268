#pragma once

#include "engine/raceengine.h"
#include "links/decodercrossings.h"
#include "links/sequenceruns.h"
#include "links/zarnreadback.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

class CDecoderLink;

// The decoder's crossings on their way into the session, and the one holder of two facts about
// them: which of the decoder's sequences the log holds, from which the recovery file's counter
// is taken; and whether a recovery runs, which it alone sets in CRaceEngine::m_bRecovering for
// the outputs, the dialogs and the protocols to read. For a ZARN decoder it runs the read-back of
// what the decoder stored (ZarnReadBack: what was asked, what came), hands its stored crossings
// to the engine's intake in batches, and ends the recovery once they are in the log.
//
// A sequence is held once its crossing is in the log, or was judged and left out of it (too few
// hits, a passing the session has, one of an earlier session), or the decoder no longer holds
// it. The counter is the last sequence before the first one not held, taken when it is asked:
// a recovery file whose rows are taken after it holds every crossing up to it, whatever ends
// the program next, so the next start asks the decoder for all that the file lacks. Live
// crossings of a session timed without a recovery pass over what the decoder's numbering skipped
// (it is not asked for); during a read-back, and after one for what it could not have, nothing
// is passed over.
//
// The link feeds it on the reader thread (crossings, the range reply) and on the window's (start,
// close, the poll); the sequences held change under a mutex of their own, which the recovery
// file's writer takes inside the race-data hold, and which is never held while the race data is
// taken.
class ReadBackIntake
{
public:
    ReadBackIntake(CRaceEngine &engine, CDecoderLink &link);

    bool Recovering() const { return m_engine.m_bRecovering.load() != 0; }
    // A recovery of a ZARN decoder is its read-back; the other kinds re-read the bus decoder's
    // memory, or ask nothing and last until timing starts or stops.
    bool ReadingBack() const;

    // Timing begins without a recovery: the decoder's crossings before `firstOfSession` are no
    // part of the session. A read-back still running is given up.
    void BeginSession(std::uint32_t firstOfSession);
    // A recovery from the session's next sequence on (the session holds every one before it).
    // A read-back also notes the session as it stands (its flags, its newest crossing), and asks
    // the decoder what it holds.
    void BeginRecovery(bool readBack, std::uint32_t next);
    // Timing stops, or the bus decoder's memory is read up to where its recovery began.
    void EndRecovery();

    // A crossing of the decoder's numbering was taken (logged, or left out by its rule).
    void Taken(std::uint32_t sequence);
    // The recovery file's counter: every sequence up to it is held.
    std::uint32_t Counter() const;

    // A ZARN crossing, live or sent again on request, during a read-back or not.
    ZarnReadBack::Sorted Sort(const CrossingWords &crossing, bool resent);
    // The range reply.
    void TakeRange(std::uint32_t count, std::uint32_t first);
    // Puts in what the read-back gathered and asks what it lacks; at the end of a reader's pass
    // (wholeBatch) every stored crossing gathered goes in.
    void Continue(bool wholeBatch = false);
    // The session ends while a read-back runs: no live crossing is taken any more until timing
    // begins again, and the stored ones made before come in, the caller waiting for them with
    // the polls that ask again and give up what the decoder does not send. While it waits it is
    // told, at each poll, how many are still to come.
    using Waiting = std::function<void(std::uint32_t toCome)>;
    void Close(const Waiting &waiting = {});
    // The one-second poll of a read-back: what it asked again is written.
    void Poll();

    ZarnReadBack::Counts Counts() const { return m_readBack.CurrentCounts(); }
    std::optional<ZarnReadBack::Outcome> TakeOutcome() { return m_readBack.TakeOutcome(); }
    // See CDecoderLink::ReadBackKeyMoment and MadeAfterKeyFrom.
    std::optional<std::uint32_t> KeyMoment() const;
    std::uint32_t MadeAfterKeyFrom(std::uint32_t keyMoment) const;

private:
    void TakeStoredBatch(const std::vector<CrossingWords> &batch);
    void Renumbered(std::uint32_t first);
    void Ended(std::uint32_t through);
    void SetRecovering(bool recovering);

    CRaceEngine &m_engine;
    CDecoderLink &m_link;
    ZarnReadBack m_readBack;
    // Set by Close: the session is ending, and its live crossings are no part of it any more.
    std::atomic<bool> m_refusingLive{false};
    // The session as the read-back began, which its stored crossings are scored and placed by.
    CRaceEngine::RecoveryStart m_recoveryStart;

    mutable std::mutex m_heldMutex;
    SequenceRuns m_held;
    // The live crossings held during the read-back: a numbering found begun again begins the
    // sequences held anew, with them.
    SequenceRuns m_liveHeld;

    std::mutex m_endedMutex;
    std::condition_variable m_ended;
};
