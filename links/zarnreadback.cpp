#include "links/zarnreadback.h"

#include <algorithm>

namespace {

// Polls without an answer after which a request is sent again: the poll comes every second, so
// two of them make sure the decoder had a whole second.
constexpr int kPollsBeforeAskingAgain = 2;

} // namespace

void ZarnReadBack::Start(std::uint32_t next)
{
    std::lock_guard lock(m_mutex);
    Stop();
    m_phase = Phase::AwaitingRange;
    m_running = true;
    m_next = next;
    m_end = 0;
    m_asking = false;
    m_rangeAsked = true;
    m_lastAsked.reset();
    Progressed();
}

void ZarnReadBack::End()
{
    std::lock_guard lock(m_mutex);
    Stop();
}

bool ZarnReadBack::Keep(const CrossingWords &crossing, bool resent)
{
    // Every crossing asks: outside a recovery without waiting for the mutex.
    if (!m_running.load())
        return false;
    std::lock_guard lock(m_mutex);
    if (m_phase == Phase::Off)
        return false;
    // Asked for again, and it came twice.
    if (resent && m_phase == Phase::Fetching && crossing.seq < m_next)
        return true;
    m_waiting.emplace(crossing.seq, crossing);
    return true;
}

void ZarnReadBack::TakeRange(std::uint32_t count, std::uint32_t first)
{
    std::lock_guard lock(m_mutex);
    if (m_phase == Phase::Off)
        return;
    Progressed();
    if (count == 0) {
        // Nothing stored: what came live is all there is.
        if (m_phase == Phase::AwaitingRange) {
            m_phase = Phase::Fetching;
            m_asking = false;
        }
        return;
    }
    // A crossing the decoder does not hold would never come: the read-back starts with the
    // first one it holds.
    m_next = std::max(m_next, first);
    m_end = std::max(m_end, first + count - 1);
    m_asking = true;
    m_phase = Phase::Fetching;
}

ZarnReadBack::Step ZarnReadBack::Next()
{
    std::lock_guard lock(m_mutex);
    switch (m_phase) {
    case Phase::Off:
        return {};
    case Phase::AwaitingRange:
        if (m_rangeAsked)
            return {};
        m_rangeAsked = true;
        return {Step::Kind::AskRange};
    case Phase::Fetching:
        break;
    }
    if (!m_waiting.empty()) {
        const auto first = m_waiting.begin();
        // Its turn has come; one before it is of a numbering the session does not know (the
        // decoder counted from the start again) and goes in as it came.
        if (!m_asking || first->first <= m_next) {
            const Step step{Step::Kind::Take, first->second, first->first};
            m_next = std::max(m_next, first->first + 1);
            if (m_asked && *m_asked < m_next)
                m_asked.reset();
            m_waiting.erase(first);
            return step;
        }
        // The ones between came neither stored nor live: the decoder holds them.
        m_end = std::max(m_end, m_waiting.rbegin()->first);
    }
    if (m_asking && m_next <= m_end) {
        if (m_asked == m_next)
            return {};
        // Asked again after a poll, or a new one whose wait starts now.
        if (m_lastAsked != m_next)
            Progressed();
        m_asked = m_lastAsked = m_next;
        return {Step::Kind::Ask, {}, m_next};
    }
    Stop();
    return {Step::Kind::Finished};
}

bool ZarnReadBack::Poll()
{
    std::lock_guard lock(m_mutex);
    const bool awaited = (m_phase == Phase::AwaitingRange && m_rangeAsked) ||
                         (m_phase == Phase::Fetching && m_asked);
    if (!awaited) {
        m_pollsUnanswered = 0;
        return false;
    }
    if (++m_pollsUnanswered < kPollsBeforeAskingAgain)
        return false;
    m_pollsUnanswered = 0;
    if (++m_asks < kAsksBeforeGivingUp) {
        if (m_phase == Phase::AwaitingRange)
            m_rangeAsked = false;
        else
            m_asked.reset();
        return false;
    }
    m_asks = 0;
    if (m_phase == Phase::AwaitingRange) {
        m_phase = Phase::Fetching;
        m_asking = false;
    } else {
        m_next = *m_asked + 1;
        m_asked.reset();
    }
    return true;
}

std::uint32_t ZarnReadBack::NextSequence() const
{
    std::lock_guard lock(m_mutex);
    return m_next;
}

void ZarnReadBack::Progressed()
{
    m_pollsUnanswered = 0;
    m_asks = 0;
}

void ZarnReadBack::Stop()
{
    m_phase = Phase::Off;
    m_running = false;
    m_waiting.clear();
    m_asked.reset();
}
