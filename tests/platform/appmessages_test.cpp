/*
 * Checks how messages reach a registered target and how a sender waits for the answer. The target
 * only queues what it is given, so each test decides when a message is answered, dropped or left
 * lying. A send blocks its caller, so where an answer or a release is needed, sender and target
 * side run on different threads.
 */
#include "platform/appmessages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// A target with a queue that the test drains by hand, as a window's thread would.
class QueuedTarget : public MessageTarget
{
public:
    // Two tests unregister a target before its destructor does so again, so they rely on a second
    // call doing no harm.
    QueuedTarget() { RegisterMessageTarget(this); }
    ~QueuedTarget() override { UnregisterMessageTarget(this); }

    void Deliver(AppMessage message) override
    {
        std::lock_guard lock(mutex);
        queue.push_back(std::move(message));
    }

    // Handles what is queued, answering each sent message with its id plus wParam.
    int Drain()
    {
        // The queue is taken whole under the lock and answered outside it, so a delivery need not
        // wait for the replies. What arrives meanwhile stays for the next call. A return of 0
        // tells polling tests that nothing had come yet.
        std::deque<AppMessage> taken;
        {
            std::lock_guard lock(mutex);
            taken.swap(queue);
        }
        for (const AppMessage &message : taken)
            message.Reply(static_cast<LRESULT>(message.message + message.wParam));
        return static_cast<int>(taken.size());
    }

    // Destroys the messages without a reply, which has to release their senders.
    void DropAll()
    {
        std::lock_guard lock(mutex);
        queue.clear();
    }

    std::mutex mutex;
    std::deque<AppMessage> queue;
};

} // namespace

TEST(AppMessages, PostQueuesAndNeverBlocks)
{
    QueuedTarget target;
    EXPECT_TRUE(PostAppMessage(&target, 5000, 0, 0));
    EXPECT_TRUE(PostAppMessage(&target, 5013, 1, 0));
    ASSERT_EQ(target.queue.size(), 2u);
    EXPECT_EQ(target.queue[1].message, 5013u);
    EXPECT_EQ(target.queue[1].wParam, 1u);
    EXPECT_FALSE(target.queue[0].IsSent());
}

TEST(AppMessages, PostToUnknownTargetFails)
{
    EXPECT_FALSE(PostAppMessage(nullptr, 5000, 0, 0));
    // Starts at 7 so that the 0 checked below can only come from the send.
    LRESULT result = 7;
    {
        QueuedTarget gone;
        UnregisterMessageTarget(&gone);
        EXPECT_FALSE(PostAppMessage(&gone, 5000, 0, 0));
        result = SendAppMessage(&gone, 5009, 0, 0);
    }
    EXPECT_EQ(result, 0);
}

TEST(AppMessages, SendWaitsForTheHandlersResult)
{
    QueuedTarget target;
    LRESULT result = 0;
    std::thread sender([&] { result = SendAppMessage(&target, 5009, 3, 0); });
    // The message may not have arrived yet, so this drains until one has been handled. The answer
    // is 5009 + 3 = 5012, and the result is read only after the join.
    while (target.Drain() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    sender.join();
    EXPECT_EQ(result, 5012);
}

// Each block frees a waiting sender in another way. Had the message been answered, the result
// would be 5009, so 0 shows a release without an answer.
TEST(AppMessages, SenderIsReleasedByCancelDropOrUnregister)
{
    std::atomic<bool> cancel{false};
    {
        QueuedTarget target;
        std::thread sender([&] { EXPECT_EQ(SendAppMessage(&target, 5009, 0, 0, &cancel), 0); });
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        cancel = true;
        sender.join();
    }
    {
        QueuedTarget target;
        std::thread sender([&] { EXPECT_EQ(SendAppMessage(&target, 5009, 0, 0), 0); });
        while (target.queue.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        target.DropAll();
        sender.join();
    }
    {
        auto target = std::make_unique<QueuedTarget>();
        std::thread sender([&] { EXPECT_EQ(SendAppMessage(target.get(), 5009, 0, 0), 0); });
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        // The target object lives on until the sender is joined; only its registration goes.
        UnregisterMessageTarget(target.get());
        sender.join();
    }
}

TEST(AppMessages, ASendThatWaitsAtMostItsTimeLeavesTheMessageToBeHandledLater)
{
    QueuedTarget target;
    {
        std::thread answer([&] {
            while (target.Drain() == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        // Answered in time, the send returns 5009 + 3 and leaves nothing pending; the thirty
        // seconds are only an upper limit.
        LateReply late;
        EXPECT_EQ(SendAppMessageWithin(&target, 5009, 3, 0, std::chrono::seconds(30), &late), 5012);
        EXPECT_FALSE(late.Pending());
        answer.join();
    }
    // Unanswered, it waits its time, not less, and then gives up (twenty seconds would be
    // waiting for ever).
    LateReply late;
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(SendAppMessageWithin(&target, 5009, 4, 0, std::chrono::milliseconds(30), &late), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(30));
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(20));
    ASSERT_EQ(target.queue.size(), 1u) << "the target still has the message";
    EXPECT_TRUE(late.Pending());
    EXPECT_EQ(target.Drain(), 1);
    EXPECT_FALSE(late.Pending()) << "handled since";

    // A target that goes with the message still in its queue answers no one: nothing is late.
    auto gone = std::make_unique<QueuedTarget>();
    // With no time to wait, the send gives up at once and the same LateReply now follows this
    // message. Destroying the target destroys its queue, which ends the pending state without a
    // reply.
    EXPECT_EQ(SendAppMessageWithin(gone.get(), 5009, 0, 0, std::chrono::milliseconds(0), &late), 0);
    EXPECT_TRUE(late.Pending());
    gone.reset();
    EXPECT_FALSE(late.Pending());
}
