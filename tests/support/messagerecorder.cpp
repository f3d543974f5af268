/*
 * Keeps what the message registry delivers and lets a test count it or wait for it. One mutex
 * guards the entries, the held messages, the hold flag and the handler; replies are given outside
 * it.
 */
#include "tests/support/messagerecorder.h"

#include <algorithm>

MessageRecorder::MessageRecorder()
{
    RegisterMessageTarget(this);
}

MessageRecorder::~MessageRecorder()
{
    // Off the registry before the members go; messages still held are then dropped without a
    // Reply.
    UnregisterMessageTarget(this);
    std::lock_guard lock(m_mutex);
    m_held.clear();
}

void MessageRecorder::Deliver(AppMessage message)
{
    std::function<LRESULT(const Entry &)> handler;
    Entry entry{message.message, message.wParam, message.lParam, message.IsSent()};
    {
        std::lock_guard lock(m_mutex);
        m_entries.push_back(entry);
        // A copy, so that the handler runs without the lock and may itself call Entries or Count.
        handler = m_handler;
        if (message.IsSent() && m_hold) {
            m_held.push_back(std::move(message));
            // The early return skips the notify below, and WaitFor has to see held messages too.
            m_arrived.notify_all();
            return;
        }
    }
    m_arrived.notify_all();
    if (message.IsSent())
        message.Reply(handler ? handler(entry) : 0);
}

void MessageRecorder::SetSendHandler(std::function<LRESULT(const Entry &)> handler)
{
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
}

void MessageRecorder::HoldReplies(bool hold)
{
    std::vector<AppMessage> release;
    {
        std::lock_guard lock(m_mutex);
        m_hold = hold;
        if (!hold)
            release.swap(m_held);
    }
    // Held messages are answered with 0 in their order of arrival, not by the handler.
    for (const AppMessage &message : release)
        message.Reply(0);
}

std::vector<MessageRecorder::Entry> MessageRecorder::Entries() const
{
    std::lock_guard lock(m_mutex);
    return m_entries;
}

int MessageRecorder::Count(std::uint32_t message) const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(std::count_if(m_entries.begin(), m_entries.end(),
                                          [message](const Entry &e) { return e.message == message; }));
}

bool MessageRecorder::WaitFor(std::uint32_t message, int count,
                              std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    // Messages that came before the call count too.
    return m_arrived.wait_for(lock, timeout, [&] {
        return std::count_if(m_entries.begin(), m_entries.end(),
                             [message](const Entry &e) { return e.message == message; }) >= count;
    });
}
