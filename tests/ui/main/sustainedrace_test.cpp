// A long, busy race through the real main window (offscreen) and the decoder link: a ZARN
// decoder on loopback sends 20 000 crossings of 200 racers at 350 a second, as a full track
// delivers them, with a caution phase in the middle. The window's event loop keeps answering
// under every flag (every ping posted to it is answered, in order), every crossing is taken once
// and none is lost, and exactly the crossings scored between the CAUTION key and the START key
// carry the caution flag. A pack of 2 000 crossings sent at once is taken whole and shown in the
// all-crossings pane, and a scoreboard on the RMonitor feed gets every crossing's passing record
// with that crossing's own lap and total time, though the window gets to them only after the
// whole pack was scored. How long the window stalls, and how soon a pack is shown, is measured by
// bench/sustainedrace_bench.

#include "tests/ui/zarnwindowfixture.h"

#include "engine/liveoutputs.h"
#include "engine/texthelpers.h"
#include "grid/gridctrl.h"
#include "links/decoderlink.h"
#include "tests/peers/rmonitorclient.h"
#include "tests/support/freeport.h"
#include "tests/support/patience.h"
#include "ui/timing/dlgallcrossings.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <tuple>

namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kRacers = 200;
constexpr std::uint32_t kCrossings = 20000;
constexpr int kPerSecond = 350;
// The caution phase: from this crossing to that one.
constexpr std::uint32_t kCautionFrom = 8000;
constexpr std::uint32_t kCautionTo = 12000;

ZarnCrossing Crossing(std::uint32_t sequence)
{
    // A lap of 200 racers every 40 s of decoder time, as the crossings come at 350 a second
    // sped up a little: every crossing at its own tick.
    return FieldZarnCrossing(sequence, kRacers, (std::uint64_t(770000000) << 16) + std::uint64_t(sequence) * 13107);
}

class SustainedRace : public ZarnWindowFixture
{
protected:
    SustainedRace()
    {
        WriteSettingDword(kSettingsRoot, "RMonitor", "EnableServer", 1);
        WriteSettingDword(kSettingsRoot, "RMonitor", "Port", static_cast<std::uint32_t>(m_rmonitorPort));
        OpenWindow();
        g_RMonitorTcpOn = 1;
    }
    ~SustainedRace() override { g_RMonitorTcpOn = 0; }

    // The window connects the decoder as it starts; the decoder tells who it is, and START
    // begins the session.
    void StartTiming()
    {
        ASSERT_NO_FATAL_FAILURE(AnnounceDecoder());
        QTest::mouseClick(page->Button(SessionCommand::Start), Qt::LeftButton);
        PumpFor(200ms);
        ASSERT_EQ(Race().m_bTiming, 1);
    }

    int m_rmonitorPort = FreeTcpPort();
};

TEST_F(SustainedRace, APackOfTwoThousandCrossingsIsTakenWholeAndShown)
{
    ASSERT_NO_FATAL_FAILURE(StartTiming());
    constexpr std::uint32_t kPack = 2000;
    std::string frames;
    for (std::uint32_t sequence = 1; sequence <= kPack; ++sequence)
        frames += m_decoder.Frame(2, ZarnDecoderPeer::CrossingPayload(Crossing(sequence)));
    CGridCtrl &pane = *page->AllPane().Grid();
    const QString lastTx = QString::number(Crossing(kPack).txId);
    const auto sent = std::chrono::steady_clock::now();
    m_decoder.Send(frames);
    // Shown: the pane's row of the pack's last crossing holds it.
    const auto shown = [&] {
        return pane.GetRowCount() > static_cast<int>(kPack) && pane.GetItemText(kPack, 3) == lastTx;
    };
    while (!shown() && std::chrono::steady_clock::now() - sent < kPatience)
        PumpFor(5ms);
    ASSERT_TRUE(shown());
    EXPECT_EQ(Logged(), kPack);
}

TEST_F(SustainedRace, EveryCrossingOfAPackReachesTheScoreboardWithItsOwnLapAndTotal)
{
    ASSERT_NO_FATAL_FAILURE(StartTiming());
    RMonitorClient scoreboard;
    ASSERT_TRUE(scoreboard.Connect(m_rmonitorPort));
    const auto joining = std::chrono::steady_clock::now() + kPatience;
    while (page->RMonitorFeed().ClientCount() == 0 && std::chrono::steady_clock::now() < joining)
        PumpFor(10ms);
    ASSERT_EQ(page->RMonitorFeed().ClientCount(), 1);
    PumpFor(100ms);
    scoreboard.ReadFor(100ms);

    std::mutex mutex;
    std::vector<RMonitorRecord> passings;
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop) {
            for (RMonitorRecord &record : scoreboard.ReadFor(5ms)) {
                if (record.tag != "$J")
                    continue;
                std::lock_guard lock(mutex);
                passings.push_back(std::move(record));
            }
        }
    });
    const auto received = [&] {
        std::lock_guard lock(mutex);
        return passings.size();
    };
    constexpr std::uint32_t kPack = 2000;
    std::string frames;
    for (std::uint32_t sequence = 1; sequence <= kPack; ++sequence)
        frames += m_decoder.Frame(2, ZarnDecoderPeer::CrossingPayload(Crossing(sequence)));
    const auto sentAt = std::chrono::steady_clock::now();
    m_decoder.Send(frames);
    // The window's own event loop, until the scoreboard has them all.
    const auto deadline = sentAt + kPatience;
    QEventLoop loop;
    QTimer looks;
    QObject::connect(&looks, &QTimer::timeout, [&] {
        if (received() >= kPack || std::chrono::steady_clock::now() >= deadline)
            loop.quit();
    });
    looks.start(5);
    loop.exec();
    PumpFor(100ms);
    stop = true;
    reader.join();

    // What each crossing's record must say: its racer, the lap it completed and his time from
    // the race start to it.
    std::vector<std::tuple<std::string, std::string, std::string>> expected;
    {
        CRaceData &race = Race();
        std::lock_guard lock(race.Mutex());
        ASSERT_EQ(race.m_crossings.size(), kPack);
        const double ticks = g_TicksPerSecond;
        const int decimals = static_cast<int>(g_PrecisionRMon.load());
        for (const CrossingRecord &crossing : race.m_crossings) {
            ASSERT_EQ(crossing.m_bCounted, 1);
            expected.emplace_back(std::to_string(crossing.m_txId), FormatElapsedHms(LiveLapTicks(crossing) / ticks, decimals),
                                  FormatElapsedHms((crossing.m_time - race.m_raceStartTicks) / ticks, decimals));
        }
    }
    std::vector<std::tuple<std::string, std::string, std::string>> sent;
    for (const RMonitorRecord &record : passings)
        sent.emplace_back(record.Field(0), record.Field(1), record.Field(2));
    EXPECT_EQ(std::set(sent.begin(), sent.end()).size(), kPack) << "every passing record is distinct";
    ASSERT_EQ(sent.size(), expected.size());
    for (std::size_t i = 0; i < sent.size(); ++i)
        ASSERT_EQ(sent[i], expected[i]) << "passing record " << i << " tells of its own crossing";
}

TEST_F(SustainedRace, The350CrossingsASecondOfALongRaceNeverHoldUpTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(StartTiming());

    // Pings posted to the window's thread from outside, as another thread's messages come: a
    // window that hung would leave them unanswered, one that lost its queue would skip some.
    std::vector<std::uint32_t> answered;
    std::atomic<std::uint32_t> posted{0};
    std::atomic<bool> pinging{true};
    QObject pingTarget;
    std::thread pinger([&] {
        while (pinging) {
            const std::uint32_t ping = ++posted;
            QMetaObject::invokeMethod(&pingTarget, [&answered, ping] { answered.push_back(ping); },
                                      Qt::QueuedConnection);
            std::this_thread::sleep_for(5ms);
        }
    });

    // The decoder sends in batches every 20 ms, as a line at 350 crossings a second carries them.
    std::atomic<std::uint32_t> sent{0};
    std::thread decoder([&] {
        const auto start = std::chrono::steady_clock::now();
        for (std::uint32_t next = 1; next <= kCrossings;) {
            const auto due = static_cast<std::uint32_t>(
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count() *
                kPerSecond / 1000);
            std::string frames;
            for (; next <= std::min(due, kCrossings); ++next)
                frames += m_decoder.Frame(2, ZarnDecoderPeer::CrossingPayload(Crossing(next)));
            if (!frames.empty())
                m_decoder.Send(frames);
            sent = next - 1;
            std::this_thread::sleep_for(20ms);
        }
    });

    // The window's own event loop runs the race; every 20 ms the operator looks at the log and
    // presses CAUTION, and later START, when the phase comes. The log's length just before and
    // just after each key brackets the crossings scored while the key was being pressed.
    struct Bracket
    {
        std::size_t before = 0, after = 0;
    };
    const auto press = [&](SessionCommand command) {
        Bracket bracket{Logged(), 0};
        QTest::mouseClick(page->Button(command), Qt::LeftButton);
        bracket.after = Logged();
        return bracket;
    };
    std::optional<Bracket> caution, green;
    const auto end = std::chrono::steady_clock::now() + 150s;
    QEventLoop loop;
    QTimer operatorLooks;
    QObject::connect(&operatorLooks, &QTimer::timeout, [&] {
        const std::size_t logged = Logged();
        if (!caution && logged >= kCautionFrom)
            caution = press(SessionCommand::Caution);
        if (caution && !green && logged >= kCautionTo)
            green = press(SessionCommand::Start);
        if ((sent == kCrossings && logged >= kCrossings) || std::chrono::steady_clock::now() >= end)
            loop.quit();
    });
    operatorLooks.start(20);
    loop.exec();
    decoder.join();
    pinging = false;
    pinger.join();
    const auto answering = std::chrono::steady_clock::now() + kPatience;
    while (answered.size() < posted && std::chrono::steady_clock::now() < answering)
        PumpFor(5ms);

    ASSERT_EQ(answered.size(), posted.load()) << "every ping posted to the window was answered";
    for (std::size_t i = 0; i < answered.size(); ++i)
        ASSERT_EQ(answered[i], i + 1) << "the pings were answered in the order they were posted";
    ASSERT_TRUE(caution && green);
    CRaceData &race = Race();
    std::lock_guard lock(race.Mutex());
    ASSERT_EQ(race.m_crossings.size(), kCrossings) << "no crossing lost or doubled";
    std::set<std::uint32_t> sequences;
    for (std::size_t i = 0; i < race.m_crossings.size(); ++i) {
        const CrossingRecord &crossing = race.m_crossings[i];
        sequences.insert(crossing.m_seq);
        if (i < caution->before || i >= green->after) {
            ASSERT_EQ(crossing.m_bCaution, 0) << "crossing " << i << " was scored under green";
        } else if (i >= caution->after && i < green->before) {
            ASSERT_NE(crossing.m_bCaution, 0) << "crossing " << i << " was scored under caution";
        }
    }
    EXPECT_EQ(sequences.size(), kCrossings);
}

} // namespace
