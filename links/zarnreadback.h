#pragma once

#include "links/decodercrossings.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <set>
#include <utility>
#include <vector>

// The read-back of the crossings a ZARN decoder stored while the program was not there: what it
// asks of the decoder, what came and what it gives up. It runs inside the session's intake
// (ReadBackIntake), which holds whether a recovery runs and which of the decoder's crossings
// the log holds, and which puts in the batches this hands it.
//
// The decoder goes on timing meanwhile. Its live crossings go to scoring as they come, as at
// any other time; the stored ones it sends again on request are gathered and put in by their
// time in batches, under the flags in force when they were made. Several re-sends are asked at
// once, so that the read-back goes at the link's speed and not at one round trip a crossing.
// Every sequence from the next one the session lacks up to the last the decoder named in its
// range reply (or a later one that came live) is had once; one that came live is not asked for.
//
// A decoder takes only so many requests at once and passes over the rest: an ask that a whole
// window of later asks overtook is asked again at once, and the window halves (down to
// kFewestInFlight), so that the read-back goes on at the pace the decoder answers, not at the
// poll's. One passed over kPassesBeforeGivingUp times is given up.
//
// A decoder that does not answer is asked again at the one-second poll after a whole second;
// after kAsksBeforeGivingUp unanswered asks the read-back goes on without what was asked: a
// range request never answered leaves the hole that the live crossings show (from the next
// sequence to the first that came live), which is asked for crossing by crossing; re-sends never
// answered are missing, and when none of a round came, so is the rest. A range that lies wholly
// below the next sequence is of a numbering the decoder began again: all of it is read back, and
// the link keeps what came after the session's last crossing by its time. So is a range that
// holds the session's last sequence when the decoder's crossing of that number is not the
// session's (made after the session's newest): a decoder timing at a big meeting's rate counts past the session's
// numbering within a fraction of a second of its new start, before the program is back.
//
// When the session ends (STOP, START, the program's end) Close takes no more live crossings, and
// the read-back goes on with the stored ones made before; the Outcome names what never came,
// and apart from it what the decoder no longer holds.
//
// The state changes under the read-back's own mutex, from the reader thread (crossings, the range
// reply, the end of each pass) and from the window's (start, close, the poll); the intake puts in
// crossings and writes requests only after Next has returned, without it. The read-back ends
// with the Work that hands out its last batch, and only once every batch handed out before has
// been put in (BatchIn), so that its end finds every crossing it brought in the log.
class ZarnReadBack
{
public:
    static constexpr int kAsksBeforeGivingUp = 3;
    // Re-sends asked and not yet come at any time, at first and at the fewest.
    static constexpr std::size_t kInFlight = 256;
    static constexpr std::size_t kFewestInFlight = 16;
    static constexpr int kPassesBeforeGivingUp = 8;
    // Stored crossings gathered before a batch goes in at once, and how long the first of a
    // smaller one waits for the end of a reader's pass.
    static constexpr std::size_t kBatch = 4096;
    static constexpr std::chrono::milliseconds kBatchAge{250};

    // What a crossing from the decoder is to the link.
    enum class Sorted {
        NotRunning, // no read-back runs: the link takes it as usual
        Live,       // a live crossing: taken at once
        Stored,     // kept for the next batch
        Dropped,    // one the session has, or a live one after Close
    };

    // What the link does next.
    using Ranges = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    struct Work
    {
        std::vector<CrossingWords> stored; // one batch, to put in by time, then BatchIn
        bool askRange = false;
        std::vector<std::uint32_t> asks; // re-sends to request
        // The numbering began again: the session's crossings go on from this sequence.
        std::optional<std::uint32_t> renumberedFrom;
        // Sequences found no longer held by the decoder: they will never come.
        Ranges gone;
        bool finished = false; // every crossing had (or given up), once `stored` is in
        std::uint32_t through = 0; // then: the last sequence the read-back covered
    };

    // What the read-back did, for the Recovery dialog and Statistics, and for the operator at
    // its end.
    struct Counts
    {
        bool running = false;
        std::uint32_t asked = 0;   // stored crossings asked for (each once)
        std::uint32_t cameIn = 0;  // stored crossings come in
        std::uint32_t missing = 0; // given up
        std::uint32_t gone = 0;    // no longer held by the decoder
    };
    struct Outcome
    {
        Counts counts;
        // The sequences that never came, as ranges from-to, which a later recovery may still
        // fetch; and those the decoder no longer holds, which none can.
        Ranges missing;
        Ranges gone;
        // The decoder never said what it holds, nor did a live crossing show the hole.
        bool rangeUnknown = false;
        // The decoder's numbering began again: first and last it holds, and the next the
        // session lacked.
        std::optional<std::pair<std::uint32_t, std::uint32_t>> newNumbering;
        std::uint32_t sessionNext = 0;

        // The first crossing of the session it could not have, which a later recovery may still
        // fetch: none when it had them all.
        std::optional<std::uint32_t> FirstMissing() const;
    };

    // A read-back from the sequence on; the range request has just been sent. `newestTicks`:
    // the time of the session's newest crossing, when it has one. The decoder's crossing
    // numbered next - 1 was made after it only when its numbering began again.
    void Start(std::uint32_t next, std::optional<std::int64_t> newestTicks = std::nullopt);
    // The session ends: live crossings are no part of it any more. The read-back goes on with
    // the stored ones.
    void Close();
    // No decoder to ask (the link is closed): everything still awaited is given up.
    void GiveUpAll();
    // Timing started afresh: nothing of the read-back belongs to the new session.
    void Abandon();
    // Whether a stored crossing made at the time is the session's: of a numbering begun again,
    // only those made after the session's newest crossing are.
    bool OfTheSession(std::int64_t ticks) const;

    Sorted Sort(const CrossingWords &crossing, bool resent);
    // The range reply: `count` crossings held, the first of them `first`.
    void TakeRange(std::uint32_t count, std::uint32_t first);
    // What to do now. `wholeBatch`: the reader's pass ended, and the stored crossings gathered
    // go in however few they are once the first has waited kBatchAge.
    Work Next(bool wholeBatch);
    // A batch that Next handed out without ending the read-back is in the log.
    void BatchIn();
    // The one-second poll. True when it gave up crossings asked for, which are then missing.
    bool Poll();

    // Where a key pressed now stands among the decoder's crossings, for a key whose moment the
    // log cannot place before the stored ones are in: every crossing before the sequence
    // returned was made before it (the stored ones, and those that came live so far); 0 when
    // none came live yet, so that the first live one is the first after it.
    std::uint32_t LiveAfterKeyFrom() const;
    // The first crossing that came live during the last read-back; 0 when none did.
    std::uint32_t FirstLive() const;
    Counts CurrentCounts() const;
    // The stored crossings the read-back still awaits: every sequence up to the last it knows
    // of that has neither come nor been given up.
    std::uint32_t ToCome() const;
    // The outcome of the read-back that ended, once.
    std::optional<Outcome> TakeOutcome();

private:
    // Checking: the range holds the session's last sequence, whose crossing is asked for to see
    // whether the numbering is still the session's.
    enum class Phase { Off, AwaitingRange, Checking, Fetching };

    bool Have(std::uint32_t sequence) const;
    // The last sequence to have.
    std::uint32_t Target() const;
    void GiveUp(std::uint32_t from, std::uint32_t to, Ranges &ranges, std::uint32_t &count);
    // The range from `first` to `last` taken as of the session's numbering, or of one begun again.
    void TakeSessionsRange(std::uint32_t first, std::uint32_t last);
    void TakeNewNumbering(std::uint32_t first, std::uint32_t last);
    void Progressed();
    void Finish();
    // The re-send of the sequence asked for (again), within the window.
    void Ask(std::uint32_t sequence, Work &work);
    // The sequence asked for came: asks a whole window older that have not come were passed
    // over, and go to be asked again.
    void Answered(std::uint32_t sequence);
    // The sequence is no longer awaited.
    void Settle(std::uint32_t sequence);
    // The poll found the decoder silent: every ask awaited is made again.
    void AskAgainAll();
    void ForgetAsks();

    mutable std::mutex m_mutex;
    Phase m_phase = Phase::Off;
    bool m_closed = false;
    std::uint32_t m_sessionNext = 0;
    // The first sequence not yet had (nor given up); every one before it is.
    std::uint32_t m_next = 0;
    // The last one stored, when the decoder said.
    std::uint32_t m_end = 0;
    bool m_rangeKnown = false;
    bool m_holdsNothing = false;
    std::optional<std::int64_t> m_newestTicks;
    // While Checking: the range the decoder named, and whether the check was asked.
    std::pair<std::uint32_t, std::uint32_t> m_checkedRange;
    bool m_checkAsked = false;
    bool m_askRange = false;
    // Sequences at or after m_next that came (live or stored), and the highest that came live.
    std::set<std::uint32_t> m_came;
    std::uint32_t m_highestLive = 0;
    std::uint32_t m_firstLive = 0;
    // The next sequence to ask for, and those asked and not yet come: with the number of
    // their last ask and how often the decoder passed over them. The asks awaited by number,
    // those to ask again (passed over, or unanswered at the poll), and the window.
    struct InFlight
    {
        std::uint64_t ask = 0;
        int passes = 0;
    };
    std::uint32_t m_cursor = 0;
    std::map<std::uint32_t, InFlight> m_inFlight;
    std::map<std::uint64_t, std::uint32_t> m_awaited;
    std::set<std::uint32_t> m_toAskAgain;
    std::uint64_t m_lastAsk = 0;
    std::size_t m_window = kInFlight;
    // While Checking: the check asked again.
    std::vector<std::uint32_t> m_askAgain;
    std::vector<CrossingWords> m_gathered;
    std::chrono::steady_clock::time_point m_gatheredSince;
    int m_pollsUnanswered = 0;
    int m_asks = 0;
    bool m_cameSinceGiveUp = false;
    // Batches handed out and not yet in; gone ranges and the new numbering not yet handed out.
    int m_batchesOut = 0;
    Ranges m_goneToTell;
    std::optional<std::uint32_t> m_renumberedFrom;
    Outcome m_outcome;
    std::optional<Outcome> m_ready;
};

// What a read-back asked of the decoder, what came and what it gave up, as the Recovery dialog
// and Statistics show it: "asked N, come in N, missing N", empty when it asked for nothing.
std::string ReadBackCountsText(const ZarnReadBack::Counts &counts);
