// A second fault during a recovery, on the real program: a session killed after its first 100
// crossings is brought back against a ZARN decoder on loopback that timed on meanwhile and goes
// on timing at a big meeting's rate, and while its stored crossings come back, or while the box
// that ends their read-back waits, the program is killed (SIGKILL: a battery, a second crash)
// or ended (SIGTERM: a logout, a shutdown). The next start brings the session back whole: every
// crossing the decoder holds of it, once. The decoder holds its replies so that the fault lands
// while re-sends are still to come, whatever the machine's pace.

#include "engine/settingsstore.h"
#include "tests/peers/zarndecoderpeer.h"
#include "tests/support/patience.h"
#include "tests/support/shellprocess.h"
#include "tests/support/scopedenv.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kRacers = 20;
constexpr std::uint32_t kKilledAfter = 100;
constexpr std::uint64_t kBaseSeconds = 780000000;
constexpr double kMeetingPerSecond = 700;
constexpr std::uint16_t kRangeRequest = 0x8101;
constexpr std::uint16_t kResendRequest = 0x8102;
// A numbering the decoder began again is timed this much later than the killed session.
constexpr std::uint64_t kLater = 1000;

// A crossing a second of the decoder's clock, the racers in turn.
ZarnCrossing Crossing(std::uint32_t sequence, std::uint64_t later = 0)
{
    return FieldZarnCrossing(sequence, kRacers, (kBaseSeconds + later + sequence) << 16);
}

std::int64_t Ticks(std::uint32_t sequence, std::uint64_t later = 0)
{
    return static_cast<std::int64_t>((kBaseSeconds + later + sequence) << 16);
}

class SecondFault : public ::testing::Test
{
protected:
    SecondFault()
        : m_platform("QT_QPA_PLATFORM", "offscreen"), m_config("XDG_CONFIG_HOME", m_dir.File("config").c_str())
    {
        CSettingsStore store(m_dir.File("tavrick.QSX"));
        SetSettingsStore(&store);
        WriteSettingDword(kSettingsRoot, "Miscl", "DemoMode", 0);
        WriteSettingDword(kSettingsRoot, "Miscl", "DecoderType", 1);
        WriteSettingDword(kSettingsRoot, "Miscl", "ZARNCommType", 1);
        WriteSettingDword(kSettingsRoot, "Miscl", "UseMac", 0);
        WriteSettingString(kSettingsRoot, "ZARN", "IPAddress", "127.0.0.1");
        WriteSettingDword(kSettingsRoot, "ZARN", "IPPort", static_cast<std::uint32_t>(m_decoder.Channel().TcpPort()));
        SetSettingsStore(nullptr);
        m_decoder.AnswerStatusWith(ZarnDecoderPeer::StatusPayload(0x24A, 1, false, "00", "", ""));
        m_decoder.BeforeAnswering([this](const ZarnDecoderPeer::Request &request) { BeforeAnswer(request); });

        // The killed session: its recovery file and "CurSeqNum.DAT", made by a shell of their own.
        TempDir before;
        std::string script = "flag green\n";
        for (std::uint32_t sequence = 1; sequence <= kKilledAfter; ++sequence)
            script += "x " + std::to_string(sequence) + " " + std::to_string(Crossing(sequence).txId) + " " +
                      std::to_string(kBaseSeconds + sequence) + " 120 50 1\n";
        RunShellScript(TAVRICK_SH, before, script + "write-recovery recovery.csv\n");
        std::filesystem::copy_file(before.File("recovery.csv"), m_dir.File("recovery.csv"));
        std::ofstream(m_dir.File("CurSeqNum.DAT")) << "1";
    }

    ~SecondFault() override
    {
        Release();
        m_decoder.StopTimingOn();
    }

    // The decoder stored these meanwhile, and times on after them.
    void StoreAndTimeOn(std::uint32_t first, std::uint32_t last, std::uint64_t later = 0)
    {
        std::vector<ZarnCrossing> stored;
        for (std::uint32_t sequence = first; sequence <= last; ++sequence)
            stored.push_back(Crossing(sequence, later));
        m_decoder.Store(stored);
        m_lastStored = last;
        m_decoder.TimeOn(last + 1, kMeetingPerSecond, [later](std::uint32_t sequence) { return Crossing(sequence, later); });
    }

    // The program started and the recovery question answered Yes; the decoder tells it who it is.
    void Launch()
    {
        const std::size_t asked = m_decoder.Requests().size();
        m_program = std::make_unique<ShellProcess>(TAVRICK_DRIVER, m_dir, std::vector<std::string>{"--answers", "yes"});
        ASSERT_TRUE(m_program->Started());
        ASSERT_TRUE(m_decoder.WaitForRequest([asked](const auto &requests) { return requests.size() > asked; }, 10000));
        m_decoder.SendFrame(1, ZarnDecoderPeer::InfoPayload("ZARN-DECODER-0042", "2.4A", "10:20:30 Jan 05, 2024", "", false));
        EXPECT_EQ(Command("hold-boxes", "HOLDING"), "HOLDING");
    }

    // The second fault, once the test says it may land; the program has ended when it returns.
    void Kill()
    {
        m_program->Kill();
        m_program.reset();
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
        const std::uint32_t last = m_decoder.StopTimingOn();
        ASSERT_GT(last, 0u);
        const std::uint32_t expected = later == 0 ? last : kKilledAfter + last;
        EXPECT_EQ(Command("wait-log " + std::to_string(expected) + " " + std::to_string(kPatience.count() * 2000), "LOG"),
                  "LOG n=" + std::to_string(expected) + " ok=1");
        std::map<std::int64_t, int> logged;
        for (const std::string &line : Dump()) {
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

    // The counter of "recovery.csv" as it stands.
    std::uint32_t RecoveryCounter() const
    {
        std::ifstream file(m_dir.File("recovery.csv"));
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const std::size_t at = text.find("SEQ_NUM,");
        return at == std::string::npos ? 0 : static_cast<std::uint32_t>(std::strtoul(text.c_str() + at + 8, nullptr, 10));
    }
    // Until the recovery file has been rewritten during the read-back with a counter past the
    // one given.
    void WaitForRecoveryCounterPast(std::uint32_t counter)
    {
        const auto end = std::chrono::steady_clock::now() + kPatience;
        while (RecoveryCounter() <= counter && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(20ms);
        ASSERT_GT(RecoveryCounter(), counter);
    }

    // Until a box that begins so has opened.
    bool WaitForBox(const std::string &start)
    {
        for (int i = 0; i < 1000 && m_program; ++i) {
            const std::string line = m_program->ReadLine(kPatience);
            if (line.starts_with("BOX " + start))
                return true;
            if (line.empty())
                return false;
        }
        return false;
    }

    std::string Command(const std::string &command, const std::string &key)
    {
        m_program->Send(command);
        for (int i = 0; i < 10000; ++i) {
            const std::string line = m_program->ReadLine(kPatience);
            if (line.empty() || line.starts_with(key))
                return line;
        }
        return {};
    }

    std::vector<std::string> Dump()
    {
        std::vector<std::string> lines;
        for (std::string line = Command("dump", "FLAG"); !line.empty() && line != "END"; line = m_program->ReadLine(kPatience))
            lines.push_back(line);
        return lines;
    }

    TempDir m_dir;
    ScopedEnv m_platform;
    ScopedEnv m_config;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_slow = false;
    std::uint32_t m_holdFrom = 0;
    bool m_holding = false;
    std::uint32_t m_lastStored = 0;
    std::uint32_t m_highestResent = 0;
    ZarnDecoderPeer m_decoder{DecoderPeerChannel::Kind::Tcp, false};
    std::unique_ptr<ShellProcess> m_program;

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
    Kill();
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
    ASSERT_TRUE(WaitForBox("The decoder's numbering began again"));
    Kill();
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
    m_program->Terminate();
    // The program has taken the signal long before the read-back could give up what is held.
    std::this_thread::sleep_for(2s);
    Release();
    EXPECT_EQ(m_program->Wait(), 0);
    m_program.reset();
    ExpectTheSessionComesBackWhole();
}
