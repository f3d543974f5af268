// The function keys F1 to F7 through the real main window (offscreen) with a ZARN decoder on
// loopback, on a race before any session, while it is timed and after STOP, with the caution
// options off and on. A race that is not being timed is changed by no key: its crossing log,
// its standings and the files of the data root stay as they are; CAUTION, CAUTION - SCORE and
// RED FLAG leave their flag byte, which the next new session clears. Only STOP on a stopped
// session writes: it saves the session again (a second autosave copy and the save chooser),
// while before any session it does nothing. PRE-START and START begin a new session, and while
// timed every key does what its flag does.

#include "tests/ui/zarnwindowfixture.h"

#include "engine/crossingrecord.h"
#include "platform/cformat.h"
#include "platform/files.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kRacers = 3;
constexpr std::uint32_t kLaps = 3;

// Racer 1000, 1001 and 1002 a second apart, a lap every 30 s of decoder time.
std::string RaceFrames(const ZarnDecoderPeer &decoder)
{
    std::string frames;
    for (std::uint32_t sequence = 1; sequence <= kRacers * kLaps; ++sequence) {
        const std::uint64_t seconds = 770000000 + ((sequence - 1) / kRacers) * 30 + (sequence - 1) % kRacers;
        frames += decoder.Frame(2, ZarnDecoderPeer::CrossingPayload(FieldZarnCrossing(sequence, kRacers, seconds << 16)));
    }
    return frames;
}

// What a key may change: the log, the standings, every file under the data root (with the file
// choosers opened, each the beginning of a save), and the flag-state bytes.
struct RaceSnapshot
{
    std::vector<std::string> log;
    std::vector<std::string> standings;
    std::map<std::string, std::string> files;
    std::string bytes;

    // The files a timed session rewrites by itself every second are left out while it runs.
    static RaceSnapshot Now(CRaceData &data, std::size_t choosers, bool timed)
    {
        RaceSnapshot race;
        {
            std::lock_guard lock(data.Mutex());
            for (const CrossingRecord &entry : data.m_crossings)
                race.log.push_back(FormatC("%d %lld lap=%u counted=%d ", entry.m_txId,
                                           static_cast<long long>(entry.m_time), entry.m_lap,
                                           int(entry.m_bCounted)) +
                                   DescribeCrossingFlags(entry));
            for (const RacerRecord &racer : data.m_racers)
                race.standings.push_back(FormatC("%d laps=%u total=%lld fin=%d", racer.m_txId, racer.m_laps,
                                                 static_cast<long long>(racer.m_totalTime), int(racer.m_bFinished)));
        }
        for (const auto &entry : std::filesystem::recursive_directory_iterator(g_WorkingDir)) {
            const std::string name = entry.path().filename().string();
            // While timed the recovery file follows every flag and crossing, with the journal
            // and the temporary copies its rewrites go through.
            const bool followsTheSession = name.rfind("recovery.csv", 0) == 0 || name == "CurSeqNum.DAT";
            if (entry.is_regular_file() && !(timed && followsTheSession))
                race.files[entry.path().string()] = ReadFileBytes(entry.path().string());
        }
        race.files["choosers"] = std::to_string(choosers);
        race.bytes = FormatC("%d%d%d%d%d%d", int(data.m_bTiming), int(data.m_bPreStart), int(data.m_bCaution),
                             int(data.m_bCautionScore), int(data.m_bRedFlag), int(data.m_bFinish));
        return race;
    }
};

class IdleRaceKeys : public ZarnWindowFixture
{
protected:
    // A window started afresh, with nothing timed since, on the options given.
    void StartAfresh(bool cautionOptions)
    {
        if (window) {
            if (Race().m_bTiming)
                Key(Qt::Key_F7);
            window->close();
            window.reset();
        }
        ResetProcess();
        for (const char *option : {"AutoCaution", "AutoDeleteRestart", "RaceToYellow"})
            WriteSettingDword(kSettingsRoot, "Miscl", option, cautionOptions ? 1 : 0);
        OpenWindow();
        ASSERT_NO_FATAL_FAILURE(AnnounceDecoder());
    }

    // A new session with three laps of three racers taken, green.
    void RunRace()
    {
        Key(Qt::Key_F2);
        ASSERT_EQ(Race().m_bTiming, 1);
        ASSERT_NO_FATAL_FAILURE(SendAndWait(RaceFrames(m_decoder), kRacers * kLaps));
    }

    RaceSnapshot Now() { return RaceSnapshot::Now(Race(), m_choosers.Requests().size(), Race().m_bTiming != 0); }
};

struct Case
{
    const char *state; // "before", "timed" or "stopped"
    Qt::Key key;
    bool cautionOptions;
    const char *bytes; // timing, pre-start, caution, caution-score, red flag, finish afterwards
    bool log;          // the crossing log changed
    bool standings;    // the standings changed
    bool files;        // a file of the data root (or a save chooser) came or changed
};

// On a race that is not timed the keys leave only the flag byte of a caution or red flag, and
// F7 after STOP saves the session once more; F1 and F2 begin a new session there, which clears
// the race data and starts timing.
const Case kCases[] = {
    {"before", Qt::Key_F1, false, "110000", true, true, true},
    {"before", Qt::Key_F2, false, "100000", true, true, true},
    {"before", Qt::Key_F3, false, "001000", false, false, false},
    {"before", Qt::Key_F4, false, "000100", false, false, false},
    {"before", Qt::Key_F5, false, "000010", false, false, false},
    {"before", Qt::Key_F6, false, "000000", false, false, false},
    {"before", Qt::Key_F7, false, "000000", false, false, false},
    {"before", Qt::Key_F3, true, "001000", false, false, false},
    {"before", Qt::Key_F5, true, "000010", false, false, false},
    {"before", Qt::Key_F6, true, "000000", false, false, false},
    {"before", Qt::Key_F7, true, "000000", false, false, false},

    {"timed", Qt::Key_F1, false, "100000", false, false, false},
    {"timed", Qt::Key_F2, false, "100000", false, false, false},
    {"timed", Qt::Key_F3, false, "101000", false, false, false},
    {"timed", Qt::Key_F4, false, "100100", false, false, false},
    {"timed", Qt::Key_F5, false, "100010", false, false, false},
    {"timed", Qt::Key_F6, false, "100001", true, false, false},
    {"timed", Qt::Key_F7, false, "000000", false, false, true},
    // The partial laps since the leader's last lap are re-tagged: each racer loses his last.
    {"timed", Qt::Key_F3, true, "101000", true, true, false},
    {"timed", Qt::Key_F4, true, "100100", false, false, false},
    {"timed", Qt::Key_F5, true, "100010", true, true, false},
    {"timed", Qt::Key_F6, true, "100001", true, false, false},
    {"timed", Qt::Key_F7, true, "000000", false, false, true},

    {"stopped", Qt::Key_F1, false, "110000", true, true, true},
    {"stopped", Qt::Key_F2, false, "100000", true, true, true},
    {"stopped", Qt::Key_F3, false, "001000", false, false, false},
    {"stopped", Qt::Key_F4, false, "000100", false, false, false},
    {"stopped", Qt::Key_F5, false, "000010", false, false, false},
    {"stopped", Qt::Key_F6, false, "000000", false, false, false},
    {"stopped", Qt::Key_F7, false, "000000", false, false, true},
    {"stopped", Qt::Key_F3, true, "001000", false, false, false},
    {"stopped", Qt::Key_F4, true, "000100", false, false, false},
    {"stopped", Qt::Key_F5, true, "000010", false, false, false},
    {"stopped", Qt::Key_F6, true, "000000", false, false, false},
    {"stopped", Qt::Key_F7, true, "000000", false, false, true},
};

bool BeginsNewSession(const Case &c)
{
    return std::string(c.state) != "timed" && (c.key == Qt::Key_F1 || c.key == Qt::Key_F2);
}

} // namespace

TEST_F(IdleRaceKeys, NoKeyChangesARaceThatIsNotTimed)
{
    for (const Case &c : kCases) {
        const std::string name = std::string(c.state) + " F" + std::to_string(c.key - Qt::Key_F1 + 1) +
                                 (c.cautionOptions ? " with the caution options" : "");
        SCOPED_TRACE(name);
        ASSERT_NO_FATAL_FAILURE(StartAfresh(c.cautionOptions));
        const std::string state = c.state;
        if (state != "before") {
            ASSERT_NO_FATAL_FAILURE(RunRace());
        }
        if (state == "stopped")
            Key(Qt::Key_F7);
        // The page has shown all there was before the key.
        PumpFor(50ms);
        const RaceSnapshot before = Now();
        Key(c.key);
        PumpFor(50ms);
        if (BeginsNewSession(c)) {
            EXPECT_EQ(Now().bytes, c.bytes);
            EXPECT_TRUE(Now().log.empty());
            continue;
        }
        const RaceSnapshot after = RaceSnapshot::Now(Race(), m_choosers.Requests().size(), state == "timed");
        EXPECT_EQ(after.bytes, c.bytes);
        EXPECT_EQ(after.log != before.log, c.log);
        EXPECT_EQ(after.standings != before.standings, c.standings);
        EXPECT_EQ(after.files != before.files, c.files);
        if (state == "stopped" && c.key == Qt::Key_F7) {
            // A second autosave copy, the only new file, and the save chooser asked again.
            std::size_t added = 0;
            for (const auto &[path, bytes] : after.files)
                added += before.files.count(path) == 0 ? 1 : 0;
            EXPECT_EQ(added, 1u);
            EXPECT_EQ(after.files.at("choosers"), std::to_string(std::stoul(before.files.at("choosers")) + 1));
        }

        // A flag byte left on an idle race goes with the next new session.
        if (c.bytes[0] == '0' && std::string(c.bytes) != "000000") {
            Key(Qt::Key_F2);
            EXPECT_EQ(Now().bytes, "100000");
        }
    }
}
