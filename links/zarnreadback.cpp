#include "links/zarnreadback.h"

#include <algorithm>

namespace {

// Polls without an answer after which a request is sent again: the poll comes every second, so
// two of them make sure the decoder had a whole second.
constexpr int kPollsBeforeAskingAgain = 2;

} // namespace

void ZarnReadBack::Start(std::uint32_t next, std::optional<std::int64_t> newestTicks)
{
    std::lock_guard lock(m_mutex);
    m_newestTicks = next > 1 ? newestTicks : std::nullopt;
    m_checkAsked = false;
    m_phase = Phase::AwaitingRange;
    m_closed = false;
    m_sessionNext = m_next = m_cursor = next;
    m_end = 0;
    m_rangeKnown = false;
    m_holdsNothing = false;
    m_askRange = false;
    m_came.clear();
    m_highestLive = 0;
    m_firstLive = 0;
    ForgetAsks();
    m_lastAsk = 0;
    m_window = kInFlight;
    m_gathered.clear();
    m_cameSinceGiveUp = false;
    m_batchesOut = 0;
    m_goneToTell.clear();
    m_renumberedFrom.reset();
    m_outcome = Outcome{};
    m_outcome.sessionNext = next;
    m_ready.reset();
    Progressed();
}

void ZarnReadBack::Close()
{
    std::lock_guard lock(m_mutex);
    m_closed = true;
}

void ZarnReadBack::GiveUpAll()
{
    std::lock_guard lock(m_mutex);
    if (m_phase == Phase::Off)
        return;
    if (m_phase == Phase::AwaitingRange) {
        m_phase = Phase::Fetching;
        m_outcome.rangeUnknown = m_highestLive < m_next;
    }
    if (m_phase == Phase::Checking)
        TakeSessionsRange(m_checkedRange.first, m_checkedRange.second);
    ForgetAsks();
    if (!m_holdsNothing)
        GiveUp(m_next, Target(), m_outcome.missing, m_outcome.counts.missing);
    m_cursor = Target() + 1;
}

void ZarnReadBack::Abandon()
{
    std::lock_guard lock(m_mutex);
    if (m_phase == Phase::Off)
        return;
    Finish();
    m_ready.reset();
}

bool ZarnReadBack::OfTheSession(std::int64_t ticks) const
{
    std::lock_guard lock(m_mutex);
    return !m_outcome.newNumbering || !m_newestTicks || ticks > *m_newestTicks;
}

ZarnReadBack::Sorted ZarnReadBack::Sort(const CrossingWords &crossing, bool resent)
{
    std::lock_guard lock(m_mutex);
    if (m_phase == Phase::Off)
        return Sorted::NotRunning;
    const std::uint32_t sequence = crossing.seq;
    if (resent && m_phase == Phase::Checking) {
        // The decoder's crossing of the session's last number: the same one, or one of a
        // numbering begun again. It is asked for again with the rest when it is of the range.
        if (sequence + 1 == m_next) {
            m_askAgain.clear();
            const auto [first, last] = m_checkedRange;
            if (CrossingTicks(crossing) > *m_newestTicks)
                TakeNewNumbering(first, last);
            else
                TakeSessionsRange(first, last);
            Progressed();
        }
        return Sorted::Dropped;
    }
    if (!resent) {
        if (m_closed)
            return Sorted::Dropped;
        // No answer to what was asked: its wait goes on.
        m_highestLive = std::max(m_highestLive, sequence);
        if (m_firstLive == 0 || sequence < m_firstLive)
            m_firstLive = sequence;
        m_came.insert(sequence);
        return Sorted::Live;
    }
    // Sent again twice, or after it was given up, or never asked for.
    if (Have(sequence) || sequence < m_next || sequence > Target())
        return Sorted::Dropped;
    m_came.insert(sequence);
    Answered(sequence);
    if (m_gathered.empty())
        m_gatheredSince = std::chrono::steady_clock::now();
    m_gathered.push_back(crossing);
    ++m_outcome.counts.cameIn;
    m_cameSinceGiveUp = true;
    Progressed();
    return Sorted::Stored;
}

void ZarnReadBack::TakeRange(std::uint32_t count, std::uint32_t first)
{
    std::lock_guard lock(m_mutex);
    if (m_phase == Phase::Off)
        return;
    Progressed();
    const std::uint32_t last = first + count - 1;
    if (count == 0) {
        // Nothing held: what came live is all there is.
        m_end = 0;
        m_holdsNothing = true;
        m_rangeKnown = true;
        m_phase = Phase::Fetching;
    } else if (last + 1 < m_next && !m_rangeKnown) {
        // All the decoder holds lies before the session's next crossing: it counted from the
        // start again. What it holds goes in by time.
        TakeNewNumbering(first, last);
    } else if (m_phase != Phase::Fetching && !m_rangeKnown && m_newestTicks && first < m_next &&
               m_next - 1 <= last) {
        // Only before the fetching began: a reply that comes once the hole is being fetched
        // without it only widens what is fetched.
        if (m_phase != Phase::Checking)
            m_checkAsked = false;
        m_checkedRange = {first, last};
        m_phase = Phase::Checking;
    } else {
        TakeSessionsRange(first, last);
    }
}

void ZarnReadBack::TakeSessionsRange(std::uint32_t first, std::uint32_t last)
{
    m_end = std::max(m_end, last);
    // What the decoder no longer holds will never come: the operator is told it is lost, and
    // no later recovery asks for it.
    if (first > m_next) {
        const std::size_t told = m_outcome.gone.size();
        GiveUp(m_next, first - 1, m_outcome.gone, m_outcome.counts.gone);
        m_goneToTell.insert(m_goneToTell.end(), m_outcome.gone.begin() + static_cast<std::ptrdiff_t>(told),
                            m_outcome.gone.end());
    }
    m_rangeKnown = true;
    m_phase = Phase::Fetching;
}

void ZarnReadBack::TakeNewNumbering(std::uint32_t first, std::uint32_t last)
{
    m_outcome.newNumbering = std::make_pair(first, last);
    m_renumberedFrom = first;
    m_next = m_cursor = first;
    m_end = last;
    m_rangeKnown = true;
    m_phase = Phase::Fetching;
}

ZarnReadBack::Work ZarnReadBack::Next(bool wholeBatch)
{
    std::lock_guard lock(m_mutex);
    Work work;
    if (m_phase == Phase::Off)
        return work;
    work.renumberedFrom = std::exchange(m_renumberedFrom, std::nullopt);
    work.gone.swap(m_goneToTell);
    // A batch goes in when it is full, when nothing more is awaited, and at the end of a
    // reader's pass once its first crossing has waited a while: each batch costs a rescore of
    // the log, which a long one makes dear.
    const auto now = std::chrono::steady_clock::now();
    if (m_gathered.size() >= kBatch || m_inFlight.empty() ||
        (wholeBatch && !m_gathered.empty() && now - m_gatheredSince >= kBatchAge)) {
        work.stored.swap(m_gathered);
        m_gatheredSince = now;
    }
    if (m_phase == Phase::AwaitingRange) {
        work.askRange = std::exchange(m_askRange, false);
        return work;
    }
    if (m_phase == Phase::Checking) {
        work.asks.swap(m_askAgain);
        if (!std::exchange(m_checkAsked, true)) {
            work.asks.push_back(m_next - 1);
            Progressed();
        }
        return work;
    }
    while (m_next <= Target() && Have(m_next)) {
        m_came.erase(m_next);
        ++m_next;
    }
    const bool waited = !m_inFlight.empty();
    const std::uint32_t target = Target();
    // What the decoder passed over first, then what was never asked.
    while (!m_toAskAgain.empty() && m_awaited.size() < m_window) {
        const std::uint32_t sequence = *m_toAskAgain.begin();
        m_toAskAgain.erase(m_toAskAgain.begin());
        Ask(sequence, work);
    }
    for (m_cursor = std::max(m_cursor, m_next); !m_holdsNothing && m_awaited.size() < m_window && m_cursor <= target;
         ++m_cursor) {
        if (Have(m_cursor))
            continue;
        m_inFlight[m_cursor] = InFlight{};
        Ask(m_cursor, work);
        ++m_outcome.counts.asked;
    }
    // A first ask's wait starts now.
    if (!waited && !m_inFlight.empty())
        Progressed();
    if ((m_next > target || m_holdsNothing) && m_inFlight.empty() && m_gathered.empty() && m_batchesOut == 0) {
        Finish();
        work.finished = true;
        work.through = target;
    } else if (!work.stored.empty()) {
        ++m_batchesOut;
    }
    return work;
}

void ZarnReadBack::BatchIn()
{
    std::lock_guard lock(m_mutex);
    if (m_batchesOut > 0)
        --m_batchesOut;
}

bool ZarnReadBack::Poll()
{
    std::lock_guard lock(m_mutex);
    const bool awaited = m_phase == Phase::AwaitingRange || m_phase == Phase::Checking ||
                         (m_phase == Phase::Fetching && !m_inFlight.empty());
    if (!awaited) {
        m_pollsUnanswered = 0;
        return false;
    }
    if (++m_pollsUnanswered < kPollsBeforeAskingAgain)
        return false;
    m_pollsUnanswered = 0;
    if (++m_asks < kAsksBeforeGivingUp) {
        if (m_phase == Phase::AwaitingRange)
            m_askRange = true;
        else if (m_phase == Phase::Checking)
            m_askAgain.assign(1, m_next - 1);
        else
            AskAgainAll();
        return false;
    }
    m_asks = 0;
    if (m_phase == Phase::Checking) {
        // Without the answer the range is taken as the session's: what does not come of it is
        // named as missing.
        m_askAgain.clear();
        TakeSessionsRange(m_checkedRange.first, m_checkedRange.second);
        return false;
    }
    if (m_phase == Phase::AwaitingRange) {
        // The hole the live crossings show is asked for crossing by crossing.
        m_phase = Phase::Fetching;
        m_outcome.rangeUnknown = m_highestLive < m_next;
        return false;
    }
    std::vector<std::uint32_t> unanswered;
    for (const auto &[sequence, inFlight] : m_inFlight)
        unanswered.push_back(sequence);
    ForgetAsks();
    for (const std::uint32_t sequence : unanswered)
        GiveUp(sequence, sequence, m_outcome.missing, m_outcome.counts.missing);
    // A decoder that sent none of a whole round sends none of the rest either.
    if (!m_cameSinceGiveUp) {
        GiveUp(m_cursor, Target(), m_outcome.missing, m_outcome.counts.missing);
        m_cursor = Target() + 1;
    }
    m_cameSinceGiveUp = false;
    return true;
}

std::uint32_t ZarnReadBack::LiveAfterKeyFrom() const
{
    std::lock_guard lock(m_mutex);
    return m_highestLive == 0 ? 0 : m_highestLive + 1;
}

std::uint32_t ZarnReadBack::FirstLive() const
{
    std::lock_guard lock(m_mutex);
    return m_firstLive;
}

std::uint32_t ZarnReadBack::ToCome() const
{
    std::lock_guard lock(m_mutex);
    const std::uint32_t target = Target();
    if (m_phase == Phase::Off || m_holdsNothing || target < m_next)
        return 0;
    const auto had = std::distance(m_came.lower_bound(m_next), m_came.upper_bound(target));
    return target - m_next + 1 - static_cast<std::uint32_t>(had);
}

ZarnReadBack::Counts ZarnReadBack::CurrentCounts() const
{
    std::lock_guard lock(m_mutex);
    Counts counts = m_outcome.counts;
    counts.running = m_phase != Phase::Off;
    return counts;
}

std::optional<ZarnReadBack::Outcome> ZarnReadBack::TakeOutcome()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_ready, std::nullopt);
}

bool ZarnReadBack::Have(std::uint32_t sequence) const
{
    return sequence < m_next || m_came.count(sequence) != 0;
}

std::uint32_t ZarnReadBack::Target() const
{
    // Before the range reply only the live crossings show how far the decoder went.
    return m_rangeKnown ? std::max(m_end, m_highestLive) : m_highestLive;
}

void ZarnReadBack::GiveUp(std::uint32_t from, std::uint32_t to, Ranges &ranges, std::uint32_t &count)
{
    for (std::uint32_t sequence = from; sequence <= to && sequence >= from; ++sequence) {
        if (Have(sequence))
            continue;
        m_came.insert(sequence);
        ++count;
        if (!ranges.empty() && ranges.back().second + 1 == sequence)
            ranges.back().second = sequence;
        else
            ranges.emplace_back(sequence, sequence);
    }
    std::sort(ranges.begin(), ranges.end());
}

void ZarnReadBack::Ask(std::uint32_t sequence, Work &work)
{
    InFlight &inFlight = m_inFlight[sequence];
    inFlight.ask = ++m_lastAsk;
    m_awaited.emplace(inFlight.ask, sequence);
    work.asks.push_back(sequence);
}

void ZarnReadBack::Answered(std::uint32_t sequence)
{
    const auto found = m_inFlight.find(sequence);
    if (found == m_inFlight.end())
        return;
    const std::uint64_t ask = found->second.ask;
    Settle(sequence);
    // A decoder may answer out of turn, but not a whole window out of it.
    if (ask <= m_window)
        return;
    bool passedOver = false;
    while (!m_awaited.empty() && m_awaited.begin()->first < ask - m_window) {
        const std::uint32_t over = m_awaited.begin()->second;
        m_awaited.erase(m_awaited.begin());
        passedOver = true;
        if (++m_inFlight[over].passes < kPassesBeforeGivingUp) {
            m_toAskAgain.insert(over);
            continue;
        }
        m_inFlight.erase(over);
        GiveUp(over, over, m_outcome.missing, m_outcome.counts.missing);
    }
    if (passedOver)
        m_window = std::max(kFewestInFlight, m_window / 2);
}

void ZarnReadBack::Settle(std::uint32_t sequence)
{
    const auto found = m_inFlight.find(sequence);
    if (found == m_inFlight.end())
        return;
    const auto awaited = m_awaited.find(found->second.ask);
    if (awaited != m_awaited.end() && awaited->second == sequence)
        m_awaited.erase(awaited);
    m_toAskAgain.erase(sequence);
    m_inFlight.erase(found);
}

void ZarnReadBack::AskAgainAll()
{
    for (const auto &[ask, sequence] : m_awaited)
        m_toAskAgain.insert(sequence);
    m_awaited.clear();
}

void ZarnReadBack::ForgetAsks()
{
    m_inFlight.clear();
    m_awaited.clear();
    m_toAskAgain.clear();
    m_askAgain.clear();
}

void ZarnReadBack::Progressed()
{
    m_pollsUnanswered = 0;
    m_asks = 0;
}

void ZarnReadBack::Finish()
{
    m_phase = Phase::Off;
    m_came.clear();
    ForgetAsks();
    m_batchesOut = 0;
    m_ready = m_outcome;
}

std::optional<std::uint32_t> ZarnReadBack::Outcome::FirstMissing() const
{
    if (!missing.empty())
        return missing.front().first;
    // The decoder never said what it held: all from the session's next crossing may be there.
    if (rangeUnknown)
        return sessionNext;
    return std::nullopt;
}

std::string ReadBackCountsText(const ZarnReadBack::Counts &counts)
{
    const std::uint32_t missing = counts.missing + counts.gone;
    if (counts.asked == 0 && missing == 0)
        return {};
    return "asked " + std::to_string(counts.asked) + ", come in " + std::to_string(counts.cameIn) +
           ", missing " + std::to_string(missing);
}
