// A second fault during a recovery, on the real program: a session killed after its first 100
// crossings is brought back against a ZARN decoder on loopback that timed on meanwhile and goes
// on timing at a big meeting's rate, and while its stored crossings come back, or while the box
// that ends their read-back waits, the program is killed (SIGKILL: a battery, a second crash)
// or ended (SIGTERM: a logout, a shutdown). The next start brings the session back whole: every
// crossing the decoder holds of it, once. The decoder holds its replies so that the fault lands
// while re-sends are still to come, whatever the machine's pace.

#include "tests/peers/killedzarnsession.h"
#include "tests/support/patience.h"
#include "tests/ui/main/zarnprogram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

using namespace KilledZarnSession;

constexpr double kMeetingPerSecond = 700;
constexpr std::uint16_t kResendRequest = 0x8102;
// A numbering the decoder began again is timed this much later than the killed session.
constexpr std::uint64_t kLater = 1000;

class SecondFault : public ::testing::Test
{
protected:
    SecondFault()
    {
        Decoder().BeforeAnswering([this](const ZarnDecoderPeer::Request &request) { BeforeAnswer(request); });

        LeaveIn(TAVRICK_SH, m_desk.Dir());
    }

    // A decoder held in an answer lets go before it goes.
    ~SecondFault() override { Release(); }

    ZarnDecoderPeer &Decoder() { return m_desk.Decoder(); }

    // The decoder stored these meanwhile, and times on after them.
    void StoreAndTimeOn(std::uint32_t first, std::uint32_t last, std::uint64_t later = 0)
    {
        std::vector<ZarnCrossing> stored;
        for (std::uint32_t sequence = first; sequence <= last; ++sequence)
            stored.push_back(Crossing(sequence, later));
        Decoder().Store(stored);
        m_lastStored = last;
        Decoder().TimeOn(last + 1, kMeetingPerSecond,
                         [later](std::uint32_t sequence) { return Crossing(sequence, later); });
    }

    // The program started and the recovery question answered Yes; its boxes wait for no answer
    // until the test lets them.
    void Launch()
    {
        ASSERT_NO_FATAL_FAILURE(m_desk.Launch({"--answers", "yes"}));
        EXPECT_EQ(m_desk.Command("hold-boxes", "HOLDING"), "HOLDING");
    }

    // The program started again once the decoder answers as usual: it holds every crossing from
    // the killed session's and the decoder's numbering, each once, up to the decoder's last.
    void ExpectTheSessionComesBackWhole(std::uint64_t later = 0)
    {
        {
            std::lock_guard lock(m_mutex);
            m_slow = false;
        }
        Release();
        Launch();
        const std::uint32_t last = Decoder().StopTimingOn();
        ASSERT_GT(last, 0u);
        const std::uint32_t expected = later == 0 ? last : kKilledAfter + last;
        const std::string count = std::to_string(expected);
        const std::string patience = std::to_string(kPatience.count() * 2000);
        EXPECT_EQ(m_desk.Command("wait-log " + count + " " + patience, "LOG"), "LOG n=" + count + " ok=1");
        std::map<std::int64_t, int> logged;
        for (const std::string &line : m_desk.Dump()) {
            const auto at = line.find(" time=");
            if (line.starts_with("C ") && at != std::string::npos)
                ++logged[std::stoll(line.substr(at + 6))];
        }
        std::vector<std::int64_t> wanted;
        for (std::uint32_t sequence = 1; sequence <= (later == 0 ? last : kKilledAfter); ++sequence)
            wanted.push_back(Ticks(sequence));
        for (std::uint32_t sequence = 1; later != 0 && sequence <= last; ++sequence)
            wanted.push_back(Ticks(sequence, later));
        int lost = 0, doubled = 0;
        for (const std::int64_t ticks : wanted) {
            lost += logged.count(ticks) == 0 ? 1 : 0;
            doubled += logged.count(ticks) != 0 && logged[ticks] > 1 ? 1 : 0;
        }
        EXPECT_EQ(lost, 0) << "of " << wanted.size();
        EXPECT_EQ(doubled, 0);
        EXPECT_EQ(logged.size(), wanted.size()) << "and nothing else";
    }

    // Re-sends are answered at a steady pace: some of the stored crossings have always just
    // come, and some are still to come.
    void AnswerSlowly()
    {
        std::lock_guard lock(m_mutex);
        m_slow = true;
    }
    // The decoder holds its answers from the re-send of the sequence on, until Release.
    void HoldFrom(std::uint32_t sequence)
    {
        std::lock_guard lock(m_mutex);
        m_holdFrom = sequence;
    }
    void WaitUntilHolding()
    {
        std::unique_lock lock(m_mutex);
        ASSERT_TRUE(m_changed.wait_for(lock, kPatience, [this] { return m_holding; }));
    }
    void Release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_holdFrom = 0;
        }
        m_changed.notify_all();
    }
    // Whether the decoder has stored crossings it has not sent again yet.
    bool ResendsToCome() const
    {
        std::lock_guard lock(m_mutex);
        return m_highestResent < m_lastStored;
    }

    // Until the recovery file has been rewritten during the read-back with a counter past the
    // one given.
    void WaitForRecoveryCounterPast(std::uint32_t counter)
    {
        const auto end = std::chrono::steady_clock::now() + kPatience;
        while (m_desk.RecoveryCounter() <= counter && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(20ms);
        ASSERT_GT(m_desk.RecoveryCounter(), counter);
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_slow = false;
    std::uint32_t m_holdFrom = 0;
    bool m_holding = false;
    std::uint32_t m_lastStored = 0;
    std::uint32_t m_highestResent = 0;
    // After the state the decoder's answers use.
    ZarnProgram m_desk;

private:
    // On the decoder's thread, before it answers each request.
    void BeforeAnswer(const ZarnDecoderPeer::Request &request)
    {
        if (request.id != kResendRequest || request.payload.size() < 4)
            return;
        const std::uint32_t sequence = static_cast<std::uint8_t>(request.payload[0]) |
                                       static_cast<std::uint8_t>(request.payload[1]) << 8 |
                                       static_cast<std::uint8_t>(request.payload[2]) << 16 |
                                       static_cast<std::uint32_t>(static_cast<std::uint8_t>(request.payload[3])) << 24;
        std::unique_lock lock(m_mutex);
        if (m_holdFrom != 0 && sequence >= m_holdFrom) {
            m_holding = true;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_holdFrom == 0; });
        }
        m_highestResent = std::max(m_highestResent, sequence);
        if (m_slow) {
            lock.unlock();
            std::this_thread::sleep_for(5ms);
        }
    }
};

} // namespace

// Killed while the stored crossings come back: the recovery file written meanwhile names no
// crossing its rows lack, so the next start fetches every one the first did not put in.
TEST_F(SecondFault, AKillDuringTheReadBack)
{
    StoreAndTimeOn(kKilledAfter + 1, 4000);
    AnswerSlowly();
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_NO_FATAL_FAILURE(WaitForRecoveryCounterPast(kKilledAfter + 500));
    ASSERT_TRUE(ResendsToCome()) << "the kill lands while re-sends are still to come";
    m_desk.Kill();
    ExpectTheSessionComesBackWhole();
}

// Killed while the box that ends the read-back waits (the decoder's numbering began again while
// the program was down): the file holds what the read-back brought before the box opens, and
// its counter, in the decoder's new numbering, names nothing its rows lack.
TEST_F(SecondFault, AKillWhileTheBoxThatEndsTheReadBackWaits)
{
    StoreAndTimeOn(1, 1500, kLater);
    AnswerSlowly();
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_TRUE(m_desk.WaitForBox("The decoder's numbering began again"));
    m_desk.Kill();
    ExpectTheSessionComesBackWhole(kLater);
}

// SIGTERM while re-sends are still to come: the program takes no live crossing from then on,
// and the file it leaves names none of those it did not put in, also when live crossings come
// in again after the stored ones, before it has ended.
TEST_F(SecondFault, AShutdownDuringTheReadBack)
{
    StoreAndTimeOn(kKilledAfter + 1, 2100);
    HoldFrom(1500);
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_NO_FATAL_FAILURE(WaitUntilHolding());
    ASSERT_TRUE(ResendsToCome());
    m_desk.Terminate();
    // The program has taken the signal long before the read-back could give up what is held.
    std::this_thread::sleep_for(2s);
    Release();
    EXPECT_EQ(m_desk.EndedAfterTerminate(), 0);
    ExpectTheSessionComesBackWhole();
}
