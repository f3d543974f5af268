// The crossings a session takes reach its outputs of each crossing: one the engine takes on the
// loop's own thread is sent at once, and those the decoder link hands off on its reader's
// thread wait for the loop and go out in the order they came.

#include "tests/session/sessionfixture.h"

#include "links/decodercrossings.h"
#include "links/decoderlink.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

class SessionCrossingsTest : public SessionFixture
{
protected:
    // The racer lines sent since the last call, each as its transponder and laps shown.
    std::vector<std::string> CrossingLines(const std::vector<ViewerMessage> &messages)
    {
        std::vector<std::string> lines;
        for (const ViewerMessage &message : messages)
            if (message.id == kViewerRacerLine && message.elements.size() == 16)
                lines.push_back(std::to_string(message.elements[4].AsInt()) + " " +
                                std::to_string(message.elements[5].AsInt()));
        return lines;
    }
};

TEST_F(SessionCrossingsTest, EachCrossingReachesTheViewersInTheOrderItCame)
{
    ConnectViewer();
    ASSERT_FALSE(HasFatalFailure());
    Run(SessionCommand::Start);
    ViewerMessages();

    // On the loop's thread: handled before the engine returns, nothing left queued.
    Cross(1, 10);
    Cross(2, 11);
    Cross(1, 70);
    EXPECT_EQ(m_loop.Pump(), 0);
    EXPECT_EQ(CrossingLines(ViewerMessages()), (std::vector<std::string>{"1 0", "2 0", "1 1"}));

    // On a reader's thread, as the decoder sends them: each waits for the loop, which the test
    // thread pumps meanwhile.
    constexpr int kLaps = 8;
    const std::vector<std::uint32_t> racers = {3, 4, 5, 6};
    std::vector<std::string> expected;
    for (int lap = 0; lap < kLaps; ++lap)
        for (std::uint32_t tx : racers)
            expected.push_back(std::to_string(tx) + " " + std::to_string(lap));
    const std::uint32_t start = 770558400; // 2024-06-01 12:00:00 UTC, on the decoder's clock
    CDecoderLink &link = TheSession().Link();
    std::atomic<bool> done{false};
    std::thread reader([&] {
        std::uint32_t seq = 100;
        for (int lap = 0; lap < kLaps; ++lap)
            for (std::uint32_t tx : racers)
                link.HandOffTimedCrossing({++seq, tx, 40, start + 100 + lap * 60 + tx, 100u << 24, 0, 0});
        done = true;
    });
    std::vector<std::string> lines;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!(done && lines.size() >= expected.size()) && std::chrono::steady_clock::now() < deadline) {
        for (const std::string &line : CrossingLines(ViewerMessages()))
            lines.push_back(line);
    }
    reader.join();
    EXPECT_EQ(lines, expected);
}

} // namespace
