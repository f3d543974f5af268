#include "platform/appmessages.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace platform_detail {

struct ReplySlot
{
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    LRESULT result = 0;

    void Finish(LRESULT value)
    {
        {
            std::lock_guard lock(mutex);
            if (finished)
                return;
            finished = true;
            result = value;
        }
        done.notify_all();
    }
};

// Held by every copy of a sent message; when the last copy goes without a reply, the sender is
// released with 0.
struct ReplyGuard
{
    std::shared_ptr<ReplySlot> slot;
    ~ReplyGuard()
    {
        if (slot)
            slot->Finish(0);
    }
};

} // namespace platform_detail

using platform_detail::ReplySlot;

namespace {

std::mutex g_registryMutex;
std::vector<MessageTarget *> g_targets;

} // namespace

AppMessage::AppMessage(std::uint32_t message_, WPARAM wParam_, LPARAM lParam_,
                       std::shared_ptr<ReplySlot> reply)
    : message(message_), wParam(wParam_), lParam(lParam_), m_reply(std::move(reply))
{
}

void AppMessage::Reply(LRESULT result) const
{
    if (m_reply)
        m_reply->Finish(result);
}

MessageTarget::~MessageTarget() = default;

void RegisterMessageTarget(MessageTarget *target)
{
    std::lock_guard lock(g_registryMutex);
    if (std::find(g_targets.begin(), g_targets.end(), target) == g_targets.end())
        g_targets.push_back(target);
}

void UnregisterMessageTarget(MessageTarget *target)
{
    std::lock_guard lock(g_registryMutex);
    g_targets.erase(std::remove(g_targets.begin(), g_targets.end(), target), g_targets.end());
}

bool IsMessageTargetRegistered(MessageTarget *target)
{
    std::lock_guard lock(g_registryMutex);
    return std::find(g_targets.begin(), g_targets.end(), target) != g_targets.end();
}

bool PostAppMessage(MessageTarget *target, std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    std::lock_guard lock(g_registryMutex);
    if (!target || std::find(g_targets.begin(), g_targets.end(), target) == g_targets.end())
        return false;
    target->Deliver(AppMessage(message, wParam, lParam));
    return true;
}

namespace {

constexpr auto kNoTimeout = std::chrono::milliseconds::max();

// Sends and waits for the answer until the deadline; false when it did not come in time (the
// target keeps the message).
bool Send(MessageTarget *target, std::uint32_t message, WPARAM wParam, LPARAM lParam,
          std::chrono::milliseconds timeout, const std::shared_ptr<ReplySlot> &slot,
          const std::atomic<bool> *cancel)
{
    bool handleHere = false;
    {
        std::lock_guard lock(g_registryMutex);
        if (!target || std::find(g_targets.begin(), g_targets.end(), target) == g_targets.end())
            return true;
        handleHere = target->IsHandlerThread();
        if (!handleHere) {
            // The guard rides along with the message: a target that drops it releases us.
            auto guard = std::make_shared<platform_detail::ReplyGuard>();
            guard->slot = slot;
            std::shared_ptr<ReplySlot> carried(guard, guard->slot.get());
            target->Deliver(AppMessage(message, wParam, lParam, std::move(carried)));
        }
    }
    if (handleHere) {
        // Only this thread could destroy the target, and it is here, so the target stays valid
        // without the lock; the handler is free to post and send messages of its own.
        target->Deliver(AppMessage(message, wParam, lParam, slot));
        return true;
    }

    const auto deadline = timeout == kNoTimeout ? std::chrono::steady_clock::time_point::max()
                                                : std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(slot->mutex);
    while (!slot->finished) {
        if (cancel && cancel->load())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // A short wait keeps the cancel flag and the target's registration checked without
        // the flag's owner having to know about this slot.
        const auto wait = std::min<std::chrono::steady_clock::duration>(
            std::chrono::milliseconds(20), deadline - std::chrono::steady_clock::now());
        slot->done.wait_for(lock, wait);
        if (!slot->finished) {
            lock.unlock();
            const bool alive = IsMessageTargetRegistered(target);
            lock.lock();
            if (!alive)
                return true;
        }
    }
    return true;
}

LRESULT Result(const std::shared_ptr<ReplySlot> &slot)
{
    std::lock_guard lock(slot->mutex);
    return slot->finished ? slot->result : 0;
}

} // namespace

LRESULT SendAppMessage(MessageTarget *target, std::uint32_t message, WPARAM wParam, LPARAM lParam,
                       const std::atomic<bool> *cancel)
{
    auto slot = std::make_shared<ReplySlot>();
    Send(target, message, wParam, lParam, kNoTimeout, slot, cancel);
    return Result(slot);
}

bool LateReply::Pending() const
{
    if (!m_slot)
        return false;
    std::lock_guard lock(m_slot->mutex);
    return !m_slot->finished;
}

LRESULT SendAppMessageWithin(MessageTarget *target, std::uint32_t message, WPARAM wParam, LPARAM lParam,
                             std::chrono::milliseconds timeout, LateReply *late,
                             const std::atomic<bool> *cancel)
{
    auto slot = std::make_shared<ReplySlot>();
    if (Send(target, message, wParam, lParam, timeout, slot, cancel))
        return Result(slot);
    if (late)
        late->m_slot = slot;
    return 0;
}
