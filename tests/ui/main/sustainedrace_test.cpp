// A long, busy race through the real main window (offscreen) and the decoder link: a ZARN
// decoder on loopback sends 20 000 crossings of 200 racers at 350 a second, as a full track
// delivers them, with a caution phase in the middle. The window's event loop never stalls over
// 100 ms under any flag (a 5 ms timer's longest gap), every crossing is taken once and none is
// lost, and the crossings of the caution phase carry its flag. A pack of 2 000 crossings sent at
// once is taken and shown in the all-crossings pane within a second.

#include "tests/ui/zarnwindowfixture.h"

#include "grid/gridctrl.h"
#include "links/decoderlink.h"
#include "tests/support/sanitizers.h"
#include "ui/timing/dlgallcrossings.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <set>
#include <thread>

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
    SustainedRace() { OpenWindow(); }

    // The window connects the decoder as it starts; the decoder tells who it is, and START
    // begins the session.
    void StartTiming()
    {
        ASSERT_NO_FATAL_FAILURE(AnnounceDecoder());
        QTest::mouseClick(page->Button(SessionCommand::Start), Qt::LeftButton);
        PumpFor(200ms);
        ASSERT_EQ(TheRaceData().m_bTiming, 1);
    }
};

TEST_F(SustainedRace, APackOfTwoThousandCrossingsIsTakenAndShownWithinASecond)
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
    while (!shown() && std::chrono::steady_clock::now() - sent < 10s)
        PumpFor(5ms);
    const auto took = std::chrono::steady_clock::now() - sent;
    std::printf("pack of %u taken and shown in %.0f ms\n", kPack,
                std::chrono::duration<double, std::milli>(took).count());
    ASSERT_TRUE(shown());
    EXPECT_LT(took, 1s);
    EXPECT_EQ(Logged(), kPack);
}

TEST_F(SustainedRace, The350CrossingsASecondOfALongRaceNeverHoldUpTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(StartTiming());

    // The event loop's pulse: a 5 ms timer whose longest gap is the longest stall.
    double longestStallMs = 0.0;
    QElapsedTimer pulse;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        longestStallMs = std::max(longestStallMs, pulse.nsecsElapsed() / 1e6);
        pulse.restart();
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
    // presses CAUTION, and later START, when the phase comes.
    bool cautionPressed = false, greenPressed = false;
    const auto end = std::chrono::steady_clock::now() + 150s;
    QEventLoop loop;
    QTimer operatorLooks;
    QObject::connect(&operatorLooks, &QTimer::timeout, [&] {
        const std::size_t logged = Logged();
        if (!cautionPressed && logged >= kCautionFrom) {
            QTest::mouseClick(page->Button(SessionCommand::Caution), Qt::LeftButton);
            cautionPressed = true;
        }
        if (cautionPressed && !greenPressed && logged >= kCautionTo) {
            QTest::mouseClick(page->Button(SessionCommand::Start), Qt::LeftButton);
            greenPressed = true;
        }
        if ((sent == kCrossings && logged >= kCrossings) || std::chrono::steady_clock::now() >= end)
            loop.quit();
    });
    beat.start(5);
    pulse.start();
    operatorLooks.start(20);
    loop.exec();
    beat.stop();
    decoder.join();
    PumpFor(200ms);

    std::printf("longest stall of the event loop: %.1f ms\n", longestStallMs);
    if (!kUnderAddressSanitizer) {
        EXPECT_LT(longestStallMs, 100.0) << "the window answered within 100 ms throughout";
    }
    CRaceData &race = TheRaceData();
    std::lock_guard lock(race.Mutex());
    ASSERT_EQ(race.m_crossings.size(), kCrossings) << "no crossing lost or doubled";
    std::set<std::uint32_t> sequences;
    std::size_t underCaution = 0;
    for (const CrossingRecord &crossing : race.m_crossings) {
        sequences.insert(crossing.m_seq);
        underCaution += crossing.m_bCaution ? 1 : 0;
    }
    EXPECT_EQ(sequences.size(), kCrossings);
    EXPECT_GE(underCaution, kCautionTo - kCautionFrom - 2 * kPerSecond) << "the caution phase is tagged";
    EXPECT_LE(underCaution, kCautionTo - kCautionFrom + 2 * kPerSecond);
}

} // namespace
