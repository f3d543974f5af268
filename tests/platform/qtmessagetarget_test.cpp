#include "platform/qt/qtmessagetarget.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QWidget>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

struct Received
{
    std::uint32_t message;
    WPARAM wParam;
    bool onGuiThread;
};

// A page with a target that records what it handles and answers with message + wParam.
struct RecordingPage
{
    RecordingPage()
        : target(new QtMessageTarget(&page, [this](std::uint32_t message, WPARAM wParam, LPARAM) {
              received.push_back({message, wParam, QThread::currentThread() == qApp->thread()});
              return static_cast<LRESULT>(message + wParam);
          }))
    {
    }

    QWidget page;
    QtMessageTarget *target;
    std::vector<Received> received;
};

// Handles queued events until the condition holds or a generous time has gone.
template <typename Condition> bool ProcessUntil(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

} // namespace

TEST(QtMessageTarget, PostsFromAnyThreadAreHandledInOrderOnTheGuiThread)
{
    RecordingPage page;
    std::thread worker([&] {
        PostAppMessage(page.target, 5001, 1, 0);
        PostAppMessage(page.target, 5002, 2, 0);
    });
    worker.join();
    EXPECT_TRUE(PostAppMessage(page.target, 5003, 3, 0));
    EXPECT_TRUE(page.received.empty()) << "a post is never handled inside the call";
    ASSERT_TRUE(ProcessUntil([&] { return page.received.size() == 3; }));
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(page.received[i].message, 5001u + i);
        EXPECT_TRUE(page.received[i].onGuiThread);
    }
}

TEST(QtMessageTarget, SendFromAWorkerWaitsForTheGuiThreadsAnswer)
{
    RecordingPage page;
    std::atomic<LRESULT> result{-1};
    std::thread worker([&] { result = SendAppMessage(page.target, 6000, 2, 0); });
    ASSERT_TRUE(ProcessUntil([&] { return result.load() != -1; }));
    worker.join();
    EXPECT_EQ(result.load(), 6002);
    ASSERT_EQ(page.received.size(), 1u);
    EXPECT_TRUE(page.received[0].onGuiThread);
}

TEST(QtMessageTarget, SendOnTheGuiThreadIsHandledAtOnceAndMayPostMore)
{
    QWidget page;
    std::vector<std::uint32_t> seen;
    QtMessageTarget *target = nullptr;
    target = new QtMessageTarget(&page, [&](std::uint32_t message, WPARAM, LPARAM) {
        seen.push_back(message);
        if (message == 6000) // the registry must not be held while a send is handled here
            PostAppMessage(target, 5001, 0, 0);
        return LRESULT(42);
    });
    EXPECT_EQ(SendAppMessage(target, 6000, 1, 0), 42);
    EXPECT_EQ(seen, std::vector<std::uint32_t>({6000}));
    ASSERT_TRUE(ProcessUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen[1], 5001u);
}

TEST(QtMessageTarget, ASenderIsReleasedWhenThePageGoesWithTheMessageUnhandled)
{
    auto page = std::make_unique<RecordingPage>();
    QtMessageTarget *target = page->target;
    std::atomic<LRESULT> result{-1};
    std::thread worker([&] { result = SendAppMessage(target, 6000, 1, 0); });
    // Give the worker time to queue its message; had it not, the send fails as well, so the
    // point stands either way: the worker does not hang on a page that is gone.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    page.reset();
    worker.join();
    EXPECT_EQ(result.load(), 0);
}

TEST(QtMessageTarget, NearestFindsTheOwnerThroughContainers)
{
    RecordingPage page;
    auto *box = new QWidget(&page.page);
    auto *control = new QWidget(box);
    EXPECT_EQ(QtMessageTarget::Of(&page.page), page.target);
    EXPECT_EQ(QtMessageTarget::Of(box), nullptr);
    EXPECT_EQ(QtMessageTarget::Nearest(control), page.target);
    QWidget orphan;
    EXPECT_EQ(QtMessageTarget::Nearest(&orphan), nullptr);
}
