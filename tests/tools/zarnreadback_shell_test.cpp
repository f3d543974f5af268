// A session killed after its first 100 crossings, brought back in tavrick-sh run as a program of
// its own against a ZARN decoder on loopback that timed on meanwhile and goes on timing: every
// crossing it holds comes into the session once, whatever the operator or the decoder does
// during the read-back, or the operator is told what could not be had.

#include "tests/peers/killedzarnsession.h"
#include "tests/peers/zarndecoderpeer.h"
#include "tests/support/patience.h"
#include "tests/support/shellprocess.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace std::chrono_literals;

using namespace KilledZarnSession;

// The decoder's rates while the program reads back: a club's, a few crossings a second, and a
// big meeting's, at which the live crossings crowd the stored ones on the link and a decoder
// whose numbering began again counts past the session's within a tenth of a second.
constexpr double kClubPerSecond = 20;
constexpr double kMeetingPerSecond = 700;

struct Entry
{
    std::uint32_t sequence = 0;
    std::int64_t ticks = 0;
    std::string flags;
};

class ZarnReadBackShell : public ::testing::Test
{
protected:
    explicit ZarnReadBackShell(double livePerSecond) : m_livePerSecond(livePerSecond) {}

    void SetUp() override { LeaveIn(TAVRICK_SH, m_dir); }

    void StoreUpTo(std::uint32_t last, std::uint64_t later = 0, std::uint32_t first = 1)
    {
        std::vector<ZarnCrossing> stored;
        for (std::uint32_t sequence = first; sequence <= last; ++sequence)
            stored.push_back(Crossing(sequence, later));
        m_decoder.Store(stored);
    }

    // The program started on the decoder and the session recovered (the question answered Yes).
    void Recover()
    {
        ASSERT_TRUE(m_shell->Started());
        m_shell->Send("setnum Miscl DemoMode 0\nopt DecoderType 1\nsetnum Miscl ZARNCommType 1\n"
                     "set ZARN IPAddress 127.0.0.1\nsetnum ZARN IPPort " +
                     std::to_string(m_decoder.Channel().TcpPort()) + "\nopen");
        ASSERT_TRUE(m_decoder.WaitForRequest([](const auto &requests) { return !requests.empty(); },
                                             static_cast<int>(kPatience.count() * 1000)));
        // The decoder's first pass finds "CurSeqNum.DAT" and the question comes, answered Yes.
        const auto end = std::chrono::steady_clock::now() + kPatience;
        while (!Told("VKT Currently Contains Data") && std::chrono::steady_clock::now() < end) {
            m_shell->Send("sleep 50\nstates");
            Until("STATES");
        }
        ASSERT_TRUE(Told("VKT Currently Contains Data"));
        m_boxes.clear();
    }

    // The first line that starts with the text; the boxes and what the window waits for on the
    // way are kept.
    std::string Until(const std::string &start)
    {
        const auto end = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < end) {
            const std::string line = m_shell->ReadLine(1000ms);
            if (line.rfind("BOX ", 0) == 0)
                m_boxes.push_back(line);
            if (line.rfind("WAIT ", 0) == 0)
                m_waits.push_back(line);
            if (line.rfind(start, 0) == 0)
                return line;
        }
        return {};
    }

    // The one-second tick, until a box has come (at most 20 ticks).
    void TickUntilABox()
    {
        for (int second = 0; second < 20 && m_boxes.empty(); ++second) {
            m_shell->Send("sleep 100\ntick\nstates");
            Until("STATES");
        }
    }
    // STOP, once the shell has done all it was sent.
    void Stop()
    {
        m_shell->Send("flag stopped\nstates");
        Until("STATES");
    }
    // What "CurSeqNum.DAT" reads.
    std::string SequenceFile() const
    {
        std::ifstream file(m_dir.File("CurSeqNum.DAT"));
        std::string sequence;
        file >> sequence;
        return sequence;
    }

    // The lines a command prints up to its END.
    std::vector<std::string> Listed(const std::string &command)
    {
        m_shell->Send(command);
        std::vector<std::string> lines;
        for (std::string line = m_shell->ReadLine(kPatience); !line.empty() && line != "END";
             line = m_shell->ReadLine(kPatience))
            lines.push_back(line);
        return lines;
    }

    // The log: each entry's decoder sequence, time and flags.
    std::vector<Entry> Log()
    {
        std::vector<Entry> entries;
        for (const std::string &line : Listed("passings"))
            if (line.rfind("D", 0) == 0)
                entries.push_back({static_cast<std::uint32_t>(std::stoul(Field(line, "seq"))), 0, {}});
        std::size_t index = 0;
        for (const std::string &line : Listed("dump log"))
            if (line.rfind("C", 0) == 0 && index < entries.size()) {
                entries[index].ticks = std::stoll(Field(line, "ticks"));
                entries[index++].flags = Field(line, "flags");
            }
        return entries;
    }

    // How often each sequence from first to last is in the log.
    std::map<std::uint32_t, int> Counted(const std::vector<Entry> &log, std::uint32_t first, std::uint32_t last)
    {
        std::map<std::uint32_t, int> counted;
        for (const Entry &entry : log)
            if (entry.sequence >= first && entry.sequence <= last)
                ++counted[entry.sequence];
        return counted;
    }

    // The one-second timer's work until the log satisfies the test, or until the patience is
    // out; the log then.
    std::vector<Entry> TickUntil(const std::function<bool(const std::vector<Entry> &)> &done)
    {
        const auto end = std::chrono::steady_clock::now() + 2 * kPatience;
        std::vector<Entry> log;
        do {
            m_shell->Send("sleep 200\ntick\nstates");
            Until("STATES");
            log = Log();
        } while (!done(log) && std::chrono::steady_clock::now() < end);
        return log;
    }

    // The same until the log holds every sequence from first to last.
    std::vector<Entry> TickUntilLogged(std::uint32_t first, std::uint32_t last)
    {
        return TickUntil(
            [&](const std::vector<Entry> &log) { return Counted(log, first, last).size() == last - first + 1; });
    }

    bool Told(const std::string &text) const
    {
        for (const std::string &box : m_boxes)
            if (box.find(text) != std::string::npos)
                return true;
        return false;
    }

    static void ExpectEachOnce(const std::map<std::uint32_t, int> &counted, std::uint32_t first, std::uint32_t last)
    {
        EXPECT_EQ(counted.size(), last - first + 1) << "every stored crossing came in";
        for (const auto &[sequence, times] : counted)
            EXPECT_EQ(times, 1) << sequence;
    }

    // The decoder times on from the sequence, at the test's rate.
    void TimeOn(std::uint32_t first, std::uint64_t later = 0)
    {
        m_decoder.TimeOn(first, m_livePerSecond, [later](std::uint32_t sequence) { return Crossing(sequence, later); });
    }

    // The session recovered from a decoder that holds the stored crossings up to `stored` and
    // never answers the range request (nor asks to be asked again, with `resends` false), and
    // that times on after them.
    void RecoverWithTheRangeUnanswered(std::uint32_t stored, bool resends = true)
    {
        StoreUpTo(stored);
        m_decoder.AnswerRangeAfter(std::nullopt);
        m_decoder.AnswerResends(resends);
        ASSERT_NO_FATAL_FAILURE(Recover());
        TimeOn(stored + 1);
    }

    const double m_livePerSecond;
    TempDir m_dir;
    ZarnDecoderPeer m_decoder{DecoderPeerChannel::Kind::Tcp, false};
    std::unique_ptr<ShellProcess> m_shell = std::make_unique<ShellProcess>(TAVRICK_SH, m_dir);
    std::vector<std::string> m_boxes;
    std::vector<std::string> m_waits;
};

// Each test at a club's rate and at a meeting's.
class ZarnReadBackAtRate : public ZarnReadBackShell, public ::testing::WithParamInterface<double>
{
protected:
    ZarnReadBackAtRate() : ZarnReadBackShell(GetParam()) {}
};

std::string RateName(const ::testing::TestParamInfo<double> &info)
{
    return std::to_string(static_cast<int>(info.param)) + "PerSecond";
}

// The crossings of a file of the results layout, as "transponder,time" of each row.
std::multiset<std::string> CrossingRowsOf(const std::string &path)
{
    std::ifstream file(path);
    std::multiset<std::string> rows;
    bool inRows = false;
    for (std::string line; std::getline(file, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (inRows && line.empty())
            break;
        if (inRows)
            rows.insert(line.substr(0, line.find(',', line.find(',') + 1)));
        if (line.rfind("Tx ID,Time,", 0) == 0)
            inRows = true;
    }
    return rows;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Rates, ZarnReadBackAtRate, ::testing::Values(kClubPerSecond, kMeetingPerSecond), RateName);

// STOP soon after the Yes: the crossings the decoder stored still come in, before STOP's files,
// and "CurSeqNum.DAT" lets the session go only once they have.
TEST_P(ZarnReadBackAtRate, StopDuringTheReadBackLosesNoStoredCrossing)
{
    constexpr std::uint32_t kStored = 2100;
    StoreUpTo(kStored);
    TimeOn(kStored + 1);
    ASSERT_NO_FATAL_FAILURE(Recover());
    m_shell->Send("sleep 100\nflag stopped\nstates");
    Until("STATES");
    ExpectEachOnce(Counted(Log(), kKilledAfter + 1, kStored), kKilledAfter + 1, kStored);
    EXPECT_EQ(SequenceFile(), "0");
    EXPECT_TRUE(m_boxes.empty()) << m_boxes.front();
    // The recovery file is the session STOP saved: its last rewrite came after the last batch.
    const auto copies = std::filesystem::directory_iterator(m_dir.File("AutoSave"));
    ASSERT_NE(copies, std::filesystem::directory_iterator());
    const std::multiset<std::string> saved = CrossingRowsOf(copies->path().string());
    EXPECT_EQ(saved.size(), Log().size());
    const std::multiset<std::string> rewritten = CrossingRowsOf(m_dir.File("recovery.csv"));
    std::vector<std::string> lacking, extra;
    std::set_difference(saved.begin(), saved.end(), rewritten.begin(), rewritten.end(), std::back_inserter(lacking));
    std::set_difference(rewritten.begin(), rewritten.end(), saved.begin(), saved.end(), std::back_inserter(extra));
    EXPECT_TRUE(lacking.empty()) << lacking.size() << " lacking, the first " << lacking.front() << ", the last "
                                 << lacking.back();
    EXPECT_TRUE(extra.empty()) << extra.size() << " more";
}

// A decoder that never answers the range request: the hole the live crossings show is asked for
// crossing by crossing; one that sends nothing again leaves one box naming what is missing, and
// STOP keeps "CurSeqNum.DAT" naming the session.
TEST_P(ZarnReadBackAtRate, ASilentDecodersHoleIsAskedForOrNamed)
{
    constexpr std::uint32_t kStored = 600;
    ASSERT_NO_FATAL_FAILURE(RecoverWithTheRangeUnanswered(kStored));
    ExpectEachOnce(Counted(TickUntilLogged(kKilledAfter + 1, kStored), kKilledAfter + 1, kStored),
                   kKilledAfter + 1, kStored);
    EXPECT_TRUE(m_boxes.empty()) << m_boxes.front();
}

// STOP while the decoder never answers the range request: the window's thread waits until the
// hole the live crossings show has come, and says meanwhile what for and how many are still to
// come, until it waits no more.
TEST_P(ZarnReadBackAtRate, StopWhileTheRangeGoesUnansweredSaysWhatItWaitsFor)
{
    constexpr std::uint32_t kStored = 600;
    ASSERT_NO_FATAL_FAILURE(RecoverWithTheRangeUnanswered(kStored));
    TickUntil([](const std::vector<Entry> &log) {
        return std::any_of(log.begin(), log.end(), [](const Entry &entry) { return entry.sequence > kStored; });
    });
    Stop();
    ASSERT_GE(m_waits.size(), 2u);
    EXPECT_EQ(m_waits.front(),
              "WAIT text=STOP_waits_for_the_decoder:_500_stored_crossings_of_the_session_are_still_to_come.");
    EXPECT_EQ(m_waits.back(), "WAIT text=") << "it waits no more";
    ExpectEachOnce(Counted(Log(), kKilledAfter + 1, kStored), kKilledAfter + 1, kStored);
    EXPECT_TRUE(m_boxes.empty()) << m_boxes.front();
}

TEST_P(ZarnReadBackAtRate, ADecoderThatSendsNothingAgainHasTheMissingNamedOnce)
{
    constexpr std::uint32_t kStored = 600;
    ASSERT_NO_FATAL_FAILURE(RecoverWithTheRangeUnanswered(kStored, false));
    TickUntilABox();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_NE(m_boxes[0].find(" of the crossings the decoder holds of this session could not be had "
                              "from it (numbers 101 to "),
              std::string::npos)
        << m_boxes[0];
    Stop();
    EXPECT_EQ(m_boxes.size(), 1u) << "told once";
    EXPECT_EQ(SequenceFile(), "1") << "the next start can fetch them";
}

// A decoder whose store begins after the session's next crossing: what it no longer holds is
// named once as lost, and STOP lets the session go, since no later start could fetch it.
TEST_P(ZarnReadBackAtRate, WhatTheDecoderNoLongerHoldsIsToldOnceAndNotAskedAgain)
{
    constexpr std::uint32_t kFirstHeld = 301;
    constexpr std::uint32_t kStored = 900;
    StoreUpTo(kStored, 0, kFirstHeld);
    TimeOn(kStored + 1);
    ASSERT_NO_FATAL_FAILURE(Recover());
    TickUntilLogged(kFirstHeld, kStored);
    TickUntilABox();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_NE(m_boxes[0].find("The decoder no longer holds 200 crossings of this session (numbers 101 to 300)"),
              std::string::npos)
        << m_boxes[0];
    EXPECT_EQ(m_boxes[0].find("could not be had"), std::string::npos) << m_boxes[0];
    Stop();
    EXPECT_EQ(m_boxes.size(), 1u) << "told once";
    EXPECT_EQ(SequenceFile(), "0") << "no later start asks for the session again";
}

// The rows of crossings in the recovery file as it stands.
std::size_t RecoveryFileRows(const TempDir &dir)
{
    std::ifstream file(dir.File("recovery.csv"));
    std::size_t rows = 0;
    bool inRows = false;
    for (std::string line; std::getline(file, line);) {
        if (inRows && line.empty())
            break;
        if (inRows)
            ++rows;
        if (line.rfind("Tx ID,Time,", 0) == 0)
            inRows = true;
    }
    return rows;
}

// A kill after a read-back that could not have every stored crossing, once live crossings have
// come and the recovery file has been rewritten with them: the next start fetches the missing
// ones from the decoder, and nothing the session had comes in twice.
TEST_P(ZarnReadBackAtRate, CrossingsMissingAtTheReadBacksEndAreFetchedAfterAKill)
{
    constexpr std::uint32_t kStored = 300;
    StoreUpTo(kStored);
    m_decoder.AnswerResends(false);
    TimeOn(kStored + 1);
    ASSERT_NO_FATAL_FAILURE(Recover());
    TickUntilABox();
    ASSERT_EQ(m_boxes.size(), 1u) << "the missing crossings are named";
    // Live crossings after the box, and a rewrite of the file with them by the timer.
    const std::size_t rowsAtTheBox = Log().size();
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (RecoveryFileRows(m_dir) < rowsAtTheBox + 5 && std::chrono::steady_clock::now() < end) {
        m_shell->Send("sleep 100\ntick\nstates");
        Until("STATES");
    }
    ASSERT_GE(RecoveryFileRows(m_dir), rowsAtTheBox + 5);
    m_shell->Kill();
    const std::uint32_t lastLive = m_decoder.StopTimingOn();

    m_decoder.AnswerResends(true);
    m_shell = std::make_unique<ShellProcess>(TAVRICK_SH, m_dir);
    ASSERT_NO_FATAL_FAILURE(Recover());
    TickUntilLogged(kKilledAfter + 1, kStored);
    // The file keeps no decoder sequences: its crossings are told by their time.
    std::map<std::uint32_t, int> counted;
    for (const Entry &entry : Log()) {
        const auto second = static_cast<std::uint32_t>((entry.ticks >> 16) - kBaseSeconds);
        if (second > kKilledAfter && second <= lastLive)
            ++counted[second];
    }
    ExpectEachOnce(counted, kKilledAfter + 1, lastLive);
}

// The decoder's numbering began again while the program was down: what it holds is after the
// session's last crossing, and comes in by its time, whether the decoder has counted past the
// session's numbering by then (at a meeting's rate it does within a tenth of a second) or not.
class ZarnRestartedNumbering : public ZarnReadBackShell,
                               public ::testing::WithParamInterface<std::tuple<std::uint32_t, double>>
{
protected:
    ZarnRestartedNumbering() : ZarnReadBackShell(std::get<1>(GetParam())) {}
};

TEST_P(ZarnRestartedNumbering, IsReadBackByTime)
{
    const std::uint32_t newlyStored = std::get<0>(GetParam());
    constexpr std::uint64_t kLater = 1000;
    StoreUpTo(newlyStored, kLater);
    TimeOn(newlyStored + 1, kLater);
    ASSERT_NO_FATAL_FAILURE(Recover());
    const auto made = [&](std::uint32_t sequence) {
        return static_cast<std::int64_t>((kBaseSeconds + kLater + sequence) << 16);
    };
    const auto timesOf = [](const std::vector<Entry> &log) {
        std::multiset<std::int64_t> times;
        for (const Entry &entry : log)
            times.insert(entry.ticks);
        return times;
    };
    constexpr const char *kRestarted = "The decoder's numbering began again while the program was not running";
    // The box comes once the read-back has ended, a tick or more after its last crossing is in.
    const std::vector<Entry> log = TickUntil([&](const std::vector<Entry> &now) {
        const std::multiset<std::int64_t> times = timesOf(now);
        for (std::uint32_t sequence = 1; sequence <= newlyStored; ++sequence)
            if (times.count(made(sequence)) == 0)
                return false;
        return Told(kRestarted);
    });
    const std::multiset<std::int64_t> times = timesOf(log);
    for (std::uint32_t sequence = 1; sequence <= newlyStored; ++sequence)
        EXPECT_EQ(times.count(made(sequence)), 1u) << sequence;
    EXPECT_TRUE(Told(kRestarted)) << m_boxes.size();
}

INSTANTIATE_TEST_SUITE_P(StoredAndRates, ZarnRestartedNumbering,
                         ::testing::Combine(::testing::Values(50u, 150u),
                                            ::testing::Values(kClubPerSecond, kMeetingPerSecond)),
                         [](const auto &info) {
                             return std::to_string(std::get<0>(info.param)) + "StoredAt" +
                                    std::to_string(static_cast<int>(std::get<1>(info.param))) + "PerSecond";
                         });

// What the decoder stored while the program was down, in the flag keys' cases.
constexpr std::uint32_t kStoredBeforeKeys = 1100;

struct KeyCase
{
    const char *key;
    // Pressed right after the Yes, before the decoder has said what it holds and before any live
    // crossing: the log then knows no time of the decoder's later than the killed session's.
    bool beforeAnyLiveCrossing;
    // The stored crossings the key tags: RED FLAG (its automatic tagging is on by default)
    // tags the leader's last lap before it, the crossings since his one of sequence `from`.
    std::uint32_t tagsFrom = 0;
};

void PrintTo(const KeyCase &keyCase, std::ostream *out)
{
    *out << keyCase.key << (keyCase.beforeAnyLiveCrossing ? " before any live crossing" : " after a live one");
}

class ZarnReadBackKeys : public ZarnReadBackShell,
                         public ::testing::WithParamInterface<std::tuple<KeyCase, double>>
{
protected:
    ZarnReadBackKeys() : ZarnReadBackShell(std::get<1>(GetParam())) {}
};

// A flag key during the read-back acts at its own moment: the crossings the decoder stored
// before it are scored under the flag that was out when they were made, neither tagged caution
// nor deleted as after the finish.
TEST_P(ZarnReadBackKeys, AFlagKeyDuringTheReadBackLeavesTheStoredCrossingsAsTheyWereMade)
{
    const KeyCase &keyCase = std::get<0>(GetParam());
    StoreUpTo(kStoredBeforeKeys);
    if (keyCase.beforeAnyLiveCrossing) {
        // The range reply waits until the key is in; the decoder times on only after it.
        m_decoder.AnswerRangeAfter(std::nullopt);
        ASSERT_NO_FATAL_FAILURE(Recover());
        m_shell->Send(std::string("flag ") + keyCase.key + "\nstates");
        Until("STATES");
        m_decoder.AnswerRangeAfter(0ms);
        TimeOn(kStoredBeforeKeys + 1);
    } else {
        TimeOn(kStoredBeforeKeys + 1);
        ASSERT_NO_FATAL_FAILURE(Recover());
        TickUntilLogged(kStoredBeforeKeys + 1, kStoredBeforeKeys + 1);
        m_shell->Send(std::string("flag ") + keyCase.key + "\nstates");
        Until("STATES");
    }
    std::vector<std::uint32_t> expected;
    for (std::uint32_t sequence = keyCase.tagsFrom; sequence != 0 && sequence <= kStoredBeforeKeys; ++sequence)
        expected.push_back(sequence);
    const auto tagged = [](const std::vector<Entry> &log) {
        std::vector<std::uint32_t> sequences;
        for (const Entry &entry : log)
            if (entry.sequence <= kStoredBeforeKeys && entry.flags.find_first_of("CRD") != std::string::npos)
                sequences.push_back(entry.sequence);
        return sequences;
    };
    // A key's automatic tagging runs once the read-back has ended, which is a tick or more after
    // its last stored crossing is in.
    const std::vector<Entry> log = TickUntil([&](const std::vector<Entry> &now) {
        return Counted(now, kKilledAfter + 1, kStoredBeforeKeys).size() == kStoredBeforeKeys - kKilledAfter &&
               tagged(now) == expected;
    });
    ExpectEachOnce(Counted(log, kKilledAfter + 1, kStoredBeforeKeys), kKilledAfter + 1, kStoredBeforeKeys);
    EXPECT_EQ(tagged(log), expected);
    EXPECT_TRUE(m_boxes.empty()) << m_boxes.front();
}

INSTANTIATE_TEST_SUITE_P(Keys, ZarnReadBackKeys,
                         ::testing::Combine(::testing::Values(KeyCase{"caution", false}, KeyCase{"finish", false},
                                                              KeyCase{"caution", true}, KeyCase{"finish", true},
                                                              KeyCase{"red", true, kStoredBeforeKeys - kRacers + 1}),
                                            ::testing::Values(kClubPerSecond, kMeetingPerSecond)),
                         [](const auto &info) {
                             const KeyCase &keyCase = std::get<0>(info.param);
                             return std::string(keyCase.key) +
                                    (keyCase.beforeAnyLiveCrossing ? "BeforeAnyLiveCrossing" : "AfterALiveOne") + "At" +
                                    std::to_string(static_cast<int>(std::get<1>(info.param))) + "PerSecond";
                         });
