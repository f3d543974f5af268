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
    m_running = true;
    m_closed = false;
    m_sessionNext = m_next = m_cursor = next;
    m_end = 0;
    m_rangeKnown = false;
    m_holdsNothing = false;
    m_askRange = false;
    m_came.clear();
    m_highestLive = 0;
    m_firstLive = 0;
    m_inFlight.clear();
    m_askAgain.clear();
    m_gathered.clear();
    m_cameSinceGiveUp = false;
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
    m_inFlight.clear();
    m_askAgain.clear();
    if (!m_holdsNothing)
        GiveUp(m_next, Target());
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

bool ZarnReadBack::NewNumbering() const
{
    std::lock_guard lock(m_mutex);
    return m_outcome.newNumbering.has_value();
}

ZarnReadBack::Sorted ZarnReadBack::Sort(const CrossingWords &crossing, bool resent)
{
    // Every crossing asks: outside a recovery without waiting for the mutex.
    if (!m_running.load())
        return Sorted::NotRunning;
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
    m_inFlight.erase(sequence);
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
    // What the decoder no longer holds would never come.
    if (first > m_next)
        GiveUp(m_next, first - 1);
    m_rangeKnown = true;
    m_phase = Phase::Fetching;
}

void ZarnReadBack::TakeNewNumbering(std::uint32_t first, std::uint32_t last)
{
    m_outcome.newNumbering = std::make_pair(first, last);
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
    work.asks.swap(m_askAgain);
    const bool waited = !m_inFlight.empty();
    const std::uint32_t target = Target();
    for (m_cursor = std::max(m_cursor, m_next);
         !m_holdsNothing && m_inFlight.size() < kInFlight && m_cursor <= target; ++m_cursor) {
        if (Have(m_cursor))
            continue;
        m_inFlight.insert(m_cursor);
        work.asks.push_back(m_cursor);
        ++m_outcome.counts.asked;
    }
    // A first ask's wait starts now.
    if (!waited && !m_inFlight.empty())
        Progressed();
    if ((m_next > target || m_holdsNothing) && m_inFlight.empty() && m_gathered.empty()) {
        Finish();
        work.finished = true;
        work.missingFrom = m_outcome.FirstMissing();
    }
    return work;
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
            m_askAgain.assign(m_inFlight.begin(), m_inFlight.end());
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
    const std::vector<std::uint32_t> unanswered(m_inFlight.begin(), m_inFlight.end());
    m_inFlight.clear();
    m_askAgain.clear();
    for (const std::uint32_t sequence : unanswered)
        GiveUp(sequence, sequence);
    // A decoder that sent none of a whole round sends none of the rest either.
    if (!m_cameSinceGiveUp) {
        GiveUp(m_cursor, Target());
        m_cursor = Target() + 1;
    }
    m_cameSinceGiveUp = false;
    return true;
}

bool ZarnReadBack::WaitUntilEnded(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_ended.wait_for(lock, timeout, [this] { return m_phase == Phase::Off; });
}

std::uint32_t ZarnReadBack::SessionHasBefore() const
{
    std::lock_guard lock(m_mutex);
    if (!m_outcome.missing.empty() && m_outcome.missing.front().first < m_next)
        return m_outcome.missing.front().first;
    return m_next;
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

void ZarnReadBack::GiveUp(std::uint32_t from, std::uint32_t to)
{
    for (std::uint32_t sequence = from; sequence <= to && sequence >= from; ++sequence) {
        if (Have(sequence))
            continue;
        m_came.insert(sequence);
        ++m_outcome.counts.missing;
        auto &missing = m_outcome.missing;
        if (!missing.empty() && missing.back().second + 1 == sequence)
            missing.back().second = sequence;
        else
            missing.emplace_back(sequence, sequence);
    }
    std::sort(m_outcome.missing.begin(), m_outcome.missing.end());
}

void ZarnReadBack::Progressed()
{
    m_pollsUnanswered = 0;
    m_asks = 0;
}

void ZarnReadBack::Finish()
{
    m_phase = Phase::Off;
    m_running = false;
    m_came.clear();
    m_inFlight.clear();
    m_askAgain.clear();
    m_ready = m_outcome;
    m_ended.notify_all();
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
    if (counts.asked == 0 && counts.missing == 0)
        return {};
    return "asked " + std::to_string(counts.asked) + ", come in " + std::to_string(counts.cameIn) +
           ", missing " + std::to_string(counts.missing);
}
