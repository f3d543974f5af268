#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

// Window messages between threads and windows. A message keeps its numeric id; a target
// (a window, the test shell, a test's recorder) registers itself and decides how a delivered
// message reaches its own thread. Posting is queued and never blocks; sending blocks until the
// target has handled the message, but a sender can always be released by its cancel flag or by
// the target going away, so no worker thread can hang on a window that is gone.

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

namespace platform_detail {
struct ReplySlot;
}

class AppMessage
{
public:
    AppMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam,
               std::shared_ptr<platform_detail::ReplySlot> reply = {});

    std::uint32_t message;
    WPARAM wParam;
    LPARAM lParam;

    bool IsSent() const { return static_cast<bool>(m_reply); }
    // Wakes the sender with the handler's result; does nothing for a posted message.
    void Reply(LRESULT result) const;

private:
    std::shared_ptr<platform_detail::ReplySlot> m_reply;
};

class MessageTarget
{
public:
    virtual ~MessageTarget();

    // Called on any thread, with the registry locked: queue the message for the target's own
    // thread and return at once. A sent message must get Reply() when handled; one that is
    // dropped instead releases its sender when the last copy of it is destroyed.
    virtual void Deliver(AppMessage message) = 0;

    // True when called on the thread that handles this target's messages. A message sent from
    // that thread cannot wait for the thread's own queue, so SendAppMessage then calls Deliver
    // without the registry lock and Deliver must handle and answer it before it returns.
    virtual bool IsHandlerThread() const { return false; }
};

void RegisterMessageTarget(MessageTarget *target);
// Drops the target from the registry; later posts to it fail and pending senders are released.
void UnregisterMessageTarget(MessageTarget *target);
bool IsMessageTargetRegistered(MessageTarget *target);

// False when the target is null or not registered.
bool PostAppMessage(MessageTarget *target, std::uint32_t message, WPARAM wParam, LPARAM lParam);

// Returns the handler's result, or 0 when the target is not registered, drops the message, or
// the cancel flag becomes true while waiting.
LRESULT SendAppMessage(MessageTarget *target, std::uint32_t message, WPARAM wParam, LPARAM lParam,
                       const std::atomic<bool> *cancel = nullptr);

// The answer to a sent message that its sender stopped waiting for: the target still has the
// message and handles it in its turn.
class LateReply
{
public:
    // The target has not handled the message yet.
    bool Pending() const;

private:
    friend LRESULT SendAppMessageWithin(MessageTarget *, std::uint32_t, WPARAM, LPARAM,
                                        std::chrono::milliseconds, LateReply *, const std::atomic<bool> *);
    std::shared_ptr<platform_detail::ReplySlot> m_slot;
};

// SendAppMessage waiting at most the timeout: 0 when the answer is late, and the late reply, when
// given, then tells whether the target has handled the message since (it is left as it was
// when the answer came in time).
LRESULT SendAppMessageWithin(MessageTarget *target, std::uint32_t message, WPARAM wParam, LPARAM lParam,
                             std::chrono::milliseconds timeout, LateReply *late,
                             const std::atomic<bool> *cancel = nullptr);
