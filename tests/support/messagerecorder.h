#pragma once

#include "platform/appmessages.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

// A registered message target that records every message it gets. A sent message is answered
// at once by the handler (0 without one), on the sender's thread, unless answering is held.
// The handler runs while the message registry is locked, so it must not post or send.
class MessageRecorder : public MessageTarget
{
public:
    struct Entry
    {
        std::uint32_t message;
        WPARAM wParam;
        LPARAM lParam;
        bool sent;
    };

    MessageRecorder();
    ~MessageRecorder() override;

    void Deliver(AppMessage message) override;

    // Called for every sent message; its result is the reply.
    void SetSendHandler(std::function<LRESULT(const Entry &)> handler);
    // Sent messages wait unanswered while held (a window that is busy).
    void HoldReplies(bool hold);

    std::vector<Entry> Entries() const;
    int Count(std::uint32_t message) const;
    // True when at least `count` messages of the id arrived within the time.
    bool WaitFor(std::uint32_t message, int count, std::chrono::milliseconds timeout) const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_arrived;
    std::vector<Entry> m_entries;
    std::vector<AppMessage> m_held;
    bool m_hold = false;
    std::function<LRESULT(const Entry &)> m_handler;
};
