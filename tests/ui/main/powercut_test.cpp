// The program killed at the timing desk (SIGKILL, as a power cut leaves it) and started again,
// against a ZARN decoder on loopback that keeps timing while the program is down and stores
// every crossing. Each race is run twice on the real program: once with the kills, once as
// it would have gone without them, with the same crossings at the same times and the same
// flags. The session that comes back must be that race: every crossing the decoder holds for
// it exactly once, the same laps, standings and flags.

#include "tests/support/patience.h"
#include "tests/ui/main/zarnprogram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kRaceStart = 780000000; // seconds since 2000 of the first crossing
constexpr std::uint32_t kTransponders[] = {11, 22, 33};

// One run of a race on the program, with or without the kills its script asks for.
class Race
{
public:
    explicit Race(bool withKills) : m_withKills(withKills) {}

    bool WithKills() const { return m_withKills; }
    const TempDir &Dir() const { return m_desk.Dir(); }

    // Before the first launch: an option of "Miscl", and an assignment list's two files.
    void Setting(const char *key, std::uint32_t value) { m_desk.Setting(key, value); }
    void WriteList(const std::string &name, const std::string &rows, const std::string &parameters)
    {
        std::filesystem::create_directories(Dir().File("Assign"));
        WriteFileBytes(Dir().File("Assign/" + name + ".CSV"), rows);
        WriteFileBytes(Dir().File("Assign/" + name + ".DAT"), parameters);
    }
    // The list chosen on the Assign page.
    void Choose(const std::string &name)
    {
        EXPECT_EQ(Command("list " + name, "LIST"), "LIST name=" + name + " chosen=1");
    }
    // The Timing page shown, as the program shows it after a recovery.
    void ShowTimingPage() { EXPECT_EQ(Command("tab 2", "TAB"), "TAB n=2"); }
    // Until the button is enabled (START once the race has finished), for at most 10 s.
    void WaitEnabled(const std::string &button)
    {
        EXPECT_EQ(Command("wait-enabled " + button + " 10000", "ENABLED"), "ENABLED name=" + button + " ok=1");
    }

    // The program started, which the decoder's answer lets begin a session. The answers are for
    // the questions it asks first (the recovery question).
    void Launch(const std::string &answers = "")
    {
        if (m_desk.Running())
            return;
        std::vector<std::string> arguments;
        if (!answers.empty())
            arguments = {"--answers", answers};
        ASSERT_NO_FATAL_FAILURE(m_desk.Launch(arguments));
        EXPECT_EQ(Command("wait-units 10000", "UNITS"), "UNITS ok=1");
    }

    // The power cut, in the run that has it.
    void Kill()
    {
        if (m_withKills)
            m_desk.Kill();
    }
    // A start of the program after a kill; nothing in the run without kills.
    void Relaunch(const std::string &answers)
    {
        if (m_withKills)
            Launch(answers);
    }

    void Press(const std::string &button)
    {
        EXPECT_EQ(Command("press " + button, "PRESSED"), "PRESSED name=" + button + " enabled=1");
        std::lock_guard lock(m_crossingsMutex);
        if (button == "green" || button == "prestart") {
            if (!m_timing)
                m_session.clear();
            m_timing = true;
        } else if (button == "stopped") {
            m_timing = false;
        }
    }

    // Crossings at the line, one every 7 s, the three cars in turn. The decoder stores each
    // and sends it while the program is there; the program has it once its log holds it.
    void Cross(int count)
    {
        for (int i = 0; i < count; ++i)
            CrossOne();
        if (m_desk.Running() && m_timing)
            WaitForSession();
    }
    // The next crossing read from the transponder, which the program logs as the other (the
    // car's primary transponder when it is his backup).
    void CrossAs(std::uint32_t read, std::uint32_t logged)
    {
        CrossOne(read, logged);
        if (m_desk.Running() && m_timing)
            WaitForSession();
    }

    // Until the recovery file holds every crossing the decoder has sent: the program brings it
    // up to date at the tick of its one-second timer.
    void WaitForRecoveryFile()
    {
        const auto end = std::chrono::steady_clock::now() + kPatience;
        while (RecoveryFileCounter() < m_sequence && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(20ms);
        EXPECT_GE(RecoveryFileCounter(), m_sequence);
    }

    // Waits until the program holds the whole session and no read-back runs.
    void WaitForSession()
    {
        const std::string count = std::to_string(SessionHeld().size());
        EXPECT_EQ(Command("wait-log " + count + " 10000", "LOG"), "LOG n=" + count + " ok=1");
    }

    // The decoder times on while a program fetches its stored crossings: the crossings at the
    // line before it answers the range request, and one before each of the first stored
    // crossings it sends again.
    void TimeOnDuringReadBack(int beforeRange, int duringReadBack)
    {
        m_readBackCrossings = beforeRange + duringReadBack;
        m_desk.Decoder().BeforeAnswering([this, beforeRange, duringReadBack, resends = 0](
                                             const ZarnDecoderPeer::Request &request) mutable {
            const int count = request.id == 0x8101                                  ? beforeRange
                              : request.id == 0x8102 && ++resends <= duringReadBack ? 1
                                                                                    : 0;
            for (int i = 0; i < count; ++i)
                CrossOne(0, 0, true);
        });
    }
    // The crossings the decoder times during the read-back: made there in the run with the
    // kills (this waits until they are), here in the one without.
    void CrossDuringReadBack()
    {
        if (!m_withKills) {
            Cross(m_readBackCrossings);
            return;
        }
        std::unique_lock lock(m_crossingsMutex);
        EXPECT_TRUE(m_crossed.wait_for(lock, kPatience, [this] { return m_crossedLive >= m_readBackCrossings; }));
    }

    void Answer(const std::string &answer) { m_desk.Send("answer " + answer); }
    bool WaitForBox(const std::string &start) { return m_desk.WaitForBox(start); }
    // SIGTERM (a logout, a shutdown) once the program has asked the decoder for a stored
    // crossing: its read-back is under way. The program has ended when this returns.
    void TerminateDuringReadBack()
    {
        ASSERT_TRUE(m_desk.Decoder().WaitForRequest(
            [](const auto &requests) {
                return std::any_of(requests.begin(), requests.end(),
                                   [](const auto &request) { return request.id == 0x8102; });
            },
            10000));
        m_desk.Terminate();
        EXPECT_EQ(m_desk.EndedAfterTerminate(), 0);
    }
    // The counter of the recovery file: every crossing up to it is in the file.
    std::uint32_t RecoveryFileCounter() const { return m_desk.RecoveryCounter(); }
    std::uint32_t LastSequence() const { return m_sequence; }
    void Recover() { EXPECT_EQ(Command("recover", "RECOVER"), "RECOVER"); }

    std::vector<std::string> Dump() { return m_desk.Dump(); }

    // "tx time" of every crossing of the session the decoder holds, and of every decoder
    // crossing the dump's log holds.
    std::vector<std::string> SessionHeld() const
    {
        std::lock_guard lock(m_crossingsMutex);
        std::vector<std::string> held = m_session;
        std::sort(held.begin(), held.end());
        return held;
    }
    static std::vector<std::string> Logged(const std::vector<std::string> &dump)
    {
        std::vector<std::string> logged;
        for (const std::string &line : dump) {
            if (!line.starts_with("C "))
                continue;
            const auto timeEnd = line.find(" lap=");
            const std::string passing = line.substr(2, timeEnd - 2);
            if (!passing.starts_with("tx=20000000 ") && !passing.starts_with("tx=20000001 "))
                logged.push_back(passing);
        }
        std::sort(logged.begin(), logged.end());
        return logged;
    }

private:
    // A crossing at the line (read 0: the next of the three cars in turn, as himself), which the
    // decoder stores; it sends it when the program is there, or when the crossing is the
    // decoder's own (it times on during a read-back).
    void CrossOne(std::uint32_t read = 0, std::uint32_t logged = 0, bool live = false)
    {
        std::unique_lock lock(m_crossingsMutex);
        if (read == 0)
            read = logged = kTransponders[(m_sequence + 1) % 3];
        ZarnCrossing crossing;
        crossing.sequence = ++m_sequence;
        crossing.txId = read;
        crossing.hits = 80;
        crossing.power = 120;
        crossing.loop = 1;
        crossing.seconds = kRaceStart + 7 * m_sequence;
        crossing.fraction = static_cast<std::uint16_t>(1000 * m_sequence);
        m_desk.Decoder().Store({crossing});
        if (m_timing) {
            ZarnCrossing held = crossing;
            held.txId = logged;
            m_session.push_back(Passing(held));
        }
        m_crossedLive += live ? 1 : 0;
        lock.unlock();
        m_crossed.notify_all();
        if (live || m_desk.Running())
            m_desk.Decoder().SendCrossing(crossing);
    }

    static std::string Passing(const ZarnCrossing &crossing)
    {
        const std::int64_t ticks = static_cast<std::int64_t>(crossing.seconds) * 65536 + crossing.fraction;
        return "tx=" + std::to_string(crossing.txId) + " time=" + std::to_string(ticks);
    }

    std::string Command(const std::string &command, const std::string &key) { return m_desk.Command(command, key); }

    const bool m_withKills;
    // The crossings made so far and those of the session, also made on the decoder's thread
    // (declared before it, so that they outlive its thread).
    mutable std::mutex m_crossingsMutex;
    std::condition_variable m_crossed;
    std::uint32_t m_sequence = 0;
    bool m_timing = false;
    std::vector<std::string> m_session;
    int m_readBackCrossings = 0;
    int m_crossedLive = 0;
    ZarnProgram m_desk;
};

using Script = std::function<void(Race &race, std::vector<std::vector<std::string>> &dumps)>;

// Runs the race without and with its kills: each dump of the run with kills is the dump of
// the run without them, and holds every crossing of the session exactly once.
void ExpectTheRaceComesBackWhole(const Script &script)
{
    std::vector<std::vector<std::string>> expected, got;
    Race plain(false);
    script(plain, expected);
    Race killed(true);
    script(killed, got);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("dump " + std::to_string(i));
        EXPECT_EQ(got[i], expected[i]);
    }
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(Race::Logged(got.back()), killed.SessionHeld());
    EXPECT_EQ(Race::Logged(expected.back()), plain.SessionHeld());
}

} // namespace

TEST(PowerCut, DuringGreen)
{
    ExpectTheRaceComesBackWhole([](Race &race, auto &dumps) {
        race.Launch();
        race.Press("green");
        race.Cross(6);
        race.Kill();
        race.Cross(4);
        race.Relaunch("yes");
        race.WaitForSession();
        dumps.push_back(race.Dump());
        race.Cross(3);
        dumps.push_back(race.Dump());
    });
}

TEST(PowerCut, UnderCautionTheCautionComesBackAndScoresWhatCameMeanwhile)
{
    ExpectTheRaceComesBackWhole([](Race &race, auto &dumps) {
        race.Launch();
        race.Press("green");
        race.Cross(7);
        race.Press("caution");
        race.Cross(2);
        race.Kill();
        race.Cross(4);
        race.Relaunch("yes");
        race.WaitForSession();
        dumps.push_back(race.Dump());
        ASSERT_EQ(dumps.back().front(), "FLAG state=caution");
        race.Cross(2);
        race.Press("green");
        race.Cross(4);
        dumps.push_back(race.Dump());
    });
}

// Race A is stopped as usual; race B is cut off just after its first crossing. What comes back
// is race B alone.
TEST(PowerCut, RightAfterTheNextRacesFirstCrossing)
{
    ExpectTheRaceComesBackWhole([](Race &race, auto &dumps) {
        race.Launch();
        race.Press("green");
        race.Cross(8);
        race.WaitForRecoveryFile(); // race A's
        race.Press("stopped");
        race.Press("green");
        race.Cross(1);
        race.Kill();
        race.Cross(3);
        race.Relaunch("yes");
        race.WaitForSession();
        race.Cross(2);
        dumps.push_back(race.Dump());
    });
}

// A No keeps the session: the next START asks first, and Recover brings it back whole.
TEST(PowerCut, ANoThenStartLosesNothing)
{
    ExpectTheRaceComesBackWhole([](Race &race, auto &dumps) {
        race.Launch();
        race.Press("green");
        race.Cross(6);
        race.WaitForRecoveryFile(); // the six
        race.Kill();
        race.Cross(3);
        if (race.WithKills()) {
            race.Relaunch("no");
            ASSERT_TRUE(race.WaitForBox("VKT Currently Contains Data."));
            const auto autoSave = race.Dir().File("AutoSave");
            std::vector<std::string> copies;
            for (const auto &entry : std::filesystem::directory_iterator(autoSave))
                copies.push_back(ReadFileBytes(entry.path().string()));
            ASSERT_EQ(copies.size(), 1u);
            EXPECT_EQ(copies[0], ReadFileBytes(race.Dir().File("recovery.csv")));

            race.Answer("no");
            race.Press("green");
            ASSERT_TRUE(race.WaitForBox("The decoder holds the crossings of the session"));
            EXPECT_EQ(race.Dump().front(), "FLAG state=stopped");
            race.Recover();
            race.WaitForSession();
        }
        race.Cross(2);
        dumps.push_back(race.Dump());
    });
}

// A race on a list of three laps with its track length and breakout, car 7 carrying a backup
// transponder, killed after the first crossings: the session that comes back has the list
// (chosen again on the Assign page) and the race parameters it was timed with, the car's backup
// reads score under his primary transponder, and the race finishes at its laps. (The decoder
// here tells two clocks, so no time limit.)
TEST(PowerCut, TheRaceComesBackWithItsListAndItsParameters)
{
    ExpectTheRaceComesBackWhole([](Race &race, auto &dumps) {
        race.Setting("AutoFinish", 1);
        race.WriteList("HEAT", "11,7,Lee,Ann,,44,\r\n22,8,Roe,Bo,,,\r\n33,9,Kim,Cy,,,\r\n",
                       "Laps,3\r\nLength,402.500\r\nDuration,0\r\nBreakout,1.250\r\n");
        race.Launch();
        race.Choose("HEAT");
        race.ShowTimingPage();
        race.Press("green");
        race.Cross(4);
        race.Kill();
        race.Relaunch("yes");
        race.WaitForSession();
        dumps.push_back(race.Dump());
        ASSERT_EQ(dumps.back()[1], "RACE laps=3 length=402.500 duration=0.000 breakout=1.250 list=HEAT");
        race.CrossAs(44, 11);
        // Car 7's fourth crossing completes his third lap after the start, the race's last.
        race.Cross(4);
        race.WaitEnabled("green");
        dumps.push_back(race.Dump());
        ASSERT_EQ(dumps.back().front(), "FLAG state=finish");
    });
}

// Killed again while the crossings come back after the first restart.
TEST(PowerCut, TwoKillsInARow)
{
    ExpectTheRaceComesBackWhole([](Race &race, auto &dumps) {
        race.Launch();
        race.Press("green");
        race.Cross(5);
        race.Press("caution");
        race.Cross(2);
        race.Kill();
        race.Cross(3);
        race.Relaunch("yes");
        if (race.WithKills()) {
            ASSERT_TRUE(race.WaitForBox("VKT Currently Contains Data."));
        }
        race.Kill();
        race.Cross(2);
        race.Relaunch("yes");
        race.WaitForSession();
        dumps.push_back(race.Dump());
        race.Press("green");
        race.Cross(3);
        dumps.push_back(race.Dump());
    });
}

// The decoder times on while the program, started again, fetches what it stored meanwhile: it
// sends live crossings before it answers the range request and while the stored ones come
// back. Each is in the session once, and the race is the one timed without the kill.
TEST(PowerCut, TheDecoderTimesOnWhileTheCrossingsComeBack)
{
    ExpectTheRaceComesBackWhole([](Race &race, auto &dumps) {
        race.TimeOnDuringReadBack(2, 3);
        race.Launch();
        race.Press("green");
        race.Cross(6);
        race.Kill();
        race.Cross(4);
        race.Relaunch("yes");
        race.CrossDuringReadBack();
        race.WaitForSession();
        dumps.push_back(race.Dump());
        race.Cross(3);
        dumps.push_back(race.Dump());
    });
}

// SIGTERM while the stored crossings come back: the program ends only once they are in, and the
// recovery file it leaves holds them all.
TEST(PowerCut, SigtermDuringTheReadBackLeavesEveryStoredCrossingInTheRecoveryFile)
{
    Race race(true);
    race.Launch();
    race.Press("green");
    race.Cross(6);
    race.WaitForRecoveryFile();
    race.Kill();
    race.Cross(600);
    race.Relaunch("yes");
    ASSERT_NO_FATAL_FAILURE(race.TerminateDuringReadBack());
    EXPECT_GE(race.RecoveryFileCounter(), race.LastSequence());
}
