// A reader thread hands crossings off while the user-interface thread handles each published
// crossing, flips the flag state and rebuilds the lists, or saves the results file, as the
// program runs during a race. Built a second time under ThreadSanitizer, which must report
// nothing.

#include "engine/resultsfiles.h"
#include "engine/windowmessages.h"
#include "platform/files.h"
#include "tests/engine/fakeresultspage.h"
#include "tests/engine/queuedwindow.h"
#include "tests/engine/racefixture.h"
#include "tests/support/tempdir.h"

#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

namespace {

class Concurrency : public RaceFixture
{
protected:
    // The reader's part: the racers 1 to racers cross the line lap after lap, half a second
    // apart, until the laps are done or stop is set; each crossing handed off is counted.
    void HandOffLaps(int racers, int laps, std::atomic<bool> &stop, std::atomic<int> *handedOff = nullptr)
    {
        std::uint32_t seq = 0;
        for (int lap = 0; lap < laps && !stop; ++lap) {
            for (int racer = 1; racer <= racers; ++racer) {
                CrossingRecord crossing;
                crossing.m_seq = ++seq;
                crossing.m_txId = racer;
                crossing.m_time = Ticks(10.0 + lap * 60.0 + racer * 0.5);
                crossing.m_power = 100;
                crossing.m_hits = 100;
                engine.TakeCrossing(crossing, &stop);
                if (handedOff)
                    ++*handedOff;
            }
        }
    }
};

TEST_F(Concurrency, ReaderHandsOffWhileTheWindowReadsAndRebuilds)
{
    constexpr int kRacers = 20;
    constexpr int kLaps = 60;
    Assign(1, 1001, "1", "Ann", "Lee");
    race.SetFlagState(FlagState::Green);

    QueuedWindow window(engine);
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    std::thread reader([&] {
        HandOffLaps(kRacers, kLaps, stop);
        done = true;
    });

    int handled = 0;
    int round = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done && std::chrono::steady_clock::now() < deadline) {
        for (const AppMessage &message : window.Take()) {
            if (message.message == WM_LAST_CROSSING) {
                const CrossingRecord last = engine.m_lastCrossing.Load();
                TimedLock lock(race.Mutex(), std::chrono::milliseconds(100));
                if (lock) {
                    RacerRecord racer;
                    EXPECT_EQ(race.m_racers.FindRacer(racer, last.m_txId), 1);
                }
                ++handled;
            }
            message.Reply(0);
        }
        switch (++round % 4) {
        case 0:
            race.RebuildQualifyingOrder();
            break;
        case 1:
            race.BuildDisplayList(round % 3);
            break;
        case 2:
            race.BuildOfficialList(true);
            break;
        default:
            race.SetFlagState(round % 8 == 3 ? FlagState::CautionScore : FlagState::Green);
            break;
        }
        {
            std::lock_guard lock(race.Mutex());
            for (std::size_t i = 1; i < race.m_racers.GetCount(); ++i)
                EXPECT_GE(race.m_racers[i - 1].m_laps, race.m_racers[i].m_laps);
        }
        std::this_thread::yield();
    }
    stop = true;
    reader.join();
    for (const AppMessage &message : window.Take())
        message.Reply(0);

    EXPECT_TRUE(done);
    EXPECT_GT(handled, 0);
    std::lock_guard lock(race.Mutex());
    EXPECT_EQ(race.m_crossings.size(), static_cast<std::size_t>(kRacers * kLaps));
    EXPECT_EQ(race.m_racers.GetCount(), static_cast<std::size_t>(kRacers));
    for (std::size_t i = 1; i < race.m_crossings.size(); ++i)
        EXPECT_LT(race.m_crossings[i - 1].m_time, race.m_crossings[i].m_time);
}

// A log long enough that its rows are made on several threads at once, saved again and again
// while the reader goes on handing crossings off: every save is whole, its crossing rows as
// many as the log held when it was made.
TEST_F(Concurrency, ResultsFileIsSavedWhileTheReaderHandsOff)
{
    constexpr int kRacers = 50;
    constexpr int kLaps = 1200;
    race.SetFlagState(FlagState::Green);
    QueuedWindow window(engine);
    std::atomic<bool> stop{false};
    std::atomic<int> handedOff{0};
    std::thread reader([&] { HandOffLaps(kRacers, kLaps, stop, &handedOff); });
    std::thread replies([&] {
        while (!stop) {
            for (const AppMessage &message : window.Take())
                message.Reply(0);
            std::this_thread::yield();
        }
    });

    TempDir dir;
    FakeResultsPage page(&race);
    CResultsFiles files(page, race);
    const std::string path = dir.File("saved.csv");
    // The crossing rows of a saved file, -1 when the file is not whole.
    const auto crossingRows = [&path] {
        std::string text;
        if (ReadWholeFile(path, text) != 0)
            return -1;
        const std::size_t records = text.find("Crossing Records\r\n");
        const std::size_t end = text.find("\r\n\r\nCar,ID,Notes\r\n");
        if (records == std::string::npos || end == std::string::npos || end < records)
            return -1;
        // The lines from "Crossing Records" to the last row, less that line and the heading.
        int lines = 0;
        for (std::size_t at = text.find("\r\n", records); at <= end; at = text.find("\r\n", at + 2))
            ++lines;
        return lines - 2;
    };
    int saves = 0;
    int lastRows = 0;
    while (handedOff < kRacers * kLaps && saves < 200) {
        EXPECT_TRUE(files.WriteResultsFile(path));
        const int rows = crossingRows();
        EXPECT_GE(rows, lastRows);
        lastRows = rows;
        ++saves;
    }
    stop = true;
    reader.join();
    replies.join();
    for (const AppMessage &message : window.Take())
        message.Reply(0);

    EXPECT_GT(saves, 1);
    ASSERT_TRUE(files.WriteResultsFile(path));
    std::lock_guard lock(race.Mutex());
    EXPECT_EQ(crossingRows(), static_cast<int>(race.m_crossings.size()));
}

} // namespace
