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

LRESULT SendAppMessage(MessageTarget *target, std::uint32_t message, WPARAM wParam, LPARAM lParam,
                       const std::atomic<bool> *cancel)
{
    auto slot = std::make_shared<ReplySlot>();
    bool handleHere = false;
    {
        std::lock_guard lock(g_registryMutex);
        if (!target || std::find(g_targets.begin(), g_targets.end(), target) == g_targets.end())
            return 0;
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
        std::lock_guard lock(slot->mutex);
        return slot->finished ? slot->result : 0;
    }

    std::unique_lock lock(slot->mutex);
    while (!slot->finished) {
        if (cancel && cancel->load())
            return 0;
        // A short wait keeps the cancel flag and the target's registration checked without
        // the flag's owner having to know about this slot.
        slot->done.wait_for(lock, std::chrono::milliseconds(20));
        if (!slot->finished) {
            lock.unlock();
            const bool alive = IsMessageTargetRegistered(target);
            lock.lock();
            if (!alive)
                return slot->finished ? slot->result : 0;
        }
    }
    return slot->result;
}
