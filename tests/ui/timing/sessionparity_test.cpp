// One race, run twice: through tavrick-sh, each flag typed by its shell name, and through the
// Timing page offscreen, each flag pressed as the key the page gives its command. Both must leave
// every crossing of the log with the same flags, lap and count, and the same standings, and show
// the same commands enabled after every flag, for the shell and the page run the same rows of
// the session's commands; and every flag must write the same live race-data file, byte for
// byte, for both write through the same live outputs.

#include "tests/support/localtime.h"
#include "tests/support/shellprocess.h"
#include "tests/ui/timingfixture.h"

#include "core/sessioncommandtable.h"
#include "engine/crossingrecord.h"
#include "options/optiontable.h"
#include "outputs/sessionoutputs.h"
#include "platform/cformat.h"
#include "platform/files.h"
#include "widgets/commandtable.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace {

struct Step
{
    enum Kind { Flag, Crossing, Elapsed } kind;
    SessionCommand flag = SessionCommand::Start;
    std::int32_t tx = 0;
    double seconds = 0.0;
};

Step FlagStep(SessionCommand flag) { return {Step::Flag, flag}; }
Step Cross(std::int32_t tx, double seconds) { return {Step::Crossing, {}, tx, seconds}; }
Step Elapsed(double seconds) { return {Step::Elapsed, {}, 0, seconds}; }

// Pre-start, the green flag, a caution whose partial laps are re-tagged, the green again, a
// red flag with its re-tagging, the restart, the finish and crossings after it.
const std::vector<Step> kRace = {
    FlagStep(SessionCommand::PreStart),
    Cross(11, 5), Cross(12, 6), Cross(13, 7),
    Elapsed(10), FlagStep(SessionCommand::Start),
    Cross(11, 60), Cross(12, 61), Cross(13, 63), Cross(11, 120), Cross(12, 122),
    FlagStep(SessionCommand::Caution),
    Cross(13, 126), Cross(11, 180), Cross(12, 181),
    FlagStep(SessionCommand::CautionScore),
    Cross(13, 190), Cross(11, 194),
    FlagStep(SessionCommand::Start),
    Cross(13, 200), Cross(11, 240), Cross(12, 242), Cross(13, 262), Cross(11, 300),
    Cross(12, 302), Cross(11, 360),
    FlagStep(SessionCommand::RedFlag),
    Cross(13, 365), Cross(12, 366),
    FlagStep(SessionCommand::Start),
    Cross(11, 420), Cross(12, 421), Cross(13, 425),
    Elapsed(450), FlagStep(SessionCommand::Finish),
    Cross(12, 480), Cross(11, 481), Cross(13, 485),
};

const char *const kOptions[] = {"AutoCaution", "AutoDeleteRestart", "CountFirstCross"};

std::string LogLine(std::size_t index, const CrossingRecord &entry)
{
    return FormatC("C%zu tx=%d ticks=%lld lap=%u counted=%d flags=", index, entry.m_txId,
                   static_cast<long long>(entry.m_time), entry.m_lap, int(entry.m_bCounted)) +
           DescribeCrossingFlags(entry);
}

std::string Seconds(std::int64_t ticks)
{
    return FormatC("%.3f", static_cast<double>(ticks) / g_TicksPerSecond);
}

std::string StandingsLine(int place, const RacerRecord &racer)
{
    return FormatC("P%d tx=%d laps=%d counted=%d best=", place, racer.m_txId, racer.m_laps,
                   racer.m_countedLaps) +
           Seconds(racer.m_bestLap) + " second=" + Seconds(racer.m_secondBestLap) +
           " slowest=" + Seconds(racer.m_slowestLap) + " total=" + Seconds(racer.m_totalTime) +
           FormatC(" fin=%d", int(racer.m_bFinished));
}

// The log and the standings as the shell's "dump log" and "dump standings" print them.
std::vector<std::string> Dump(CRaceData &race)
{
    std::lock_guard lock(race.Mutex());
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < race.m_crossings.size(); ++i)
        lines.push_back(LogLine(i, race.m_crossings[i]));
    int place = 0;
    for (const RacerRecord &racer : race.m_racers)
        lines.push_back(StandingsLine(++place, racer));
    return lines;
}

// The "STATES" line of the shell, made from the page's buttons: each command by its shell name,
// 1 when its button is enabled.
std::string ButtonStates(const CDlgTiming &page)
{
    std::string line = "STATES";
    for (const SessionCommandRow &row : kSessionCommandRows)
        line += std::string(" ") + row.shellName + "=" + (page.Button(row.id)->isEnabled() ? "1" : "0");
    return line;
}

// The log and standings lines, and the "STATES" line after each flag.
struct Outcome
{
    std::vector<std::string> lines;
    std::vector<std::string> states;
};

Outcome RunThroughShell(const TempDir &dir)
{
    ShellProcess shell(TAVRICK_SH, dir);
    for (const char *option : kOptions)
        shell.Send(std::string("opt ") + option + " 1");
    for (std::int32_t tx : {11, 12, 13})
        shell.Send(FormatC("assign %d %d Racer%d First - -", tx, tx - 10, tx));
    int seq = 0;
    for (const Step &step : kRace) {
        switch (step.kind) {
        case Step::Flag:
            shell.Send(std::string("flag ") + SessionCommandRowOf(step.flag).shellName + "\nstates");
            break;
        case Step::Crossing: shell.Send(FormatC("x %d %d %.3f", ++seq, step.tx, step.seconds)); break;
        case Step::Elapsed: shell.Send(FormatC("elapsed %.3f", step.seconds)); break;
        }
    }
    shell.Send("dump log\ndump standings\nquit");
    Outcome outcome;
    int ends = 0;
    while (ends < 2) {
        const std::string line = shell.ReadLine();
        if (line.empty())
            break;
        if (line == "END")
            ++ends;
        else if ((line[0] == 'C' || line[0] == 'P') && line.size() > 1 && std::isdigit(line[1]))
            outcome.lines.push_back(line);
        else if (line.rfind("STATES ", 0) == 0)
            outcome.states.push_back(line);
    }
    return outcome;
}

class SessionParity : public TimingPageFixture
{
protected:
    SessionParity()
    {
        WriteSettingDword(kSettingsRoot, "Miscl", "DemoMode", 0);
        for (const char *option : kOptions)
            WriteSettingDword(kSettingsRoot, "Miscl", option, 1);
    }

    // As the decoder link hands a crossing off, with the shell's defaults.
    void HandOff(int seq, std::int32_t tx, double seconds)
    {
        CrossingRecord crossing;
        crossing.m_seq = static_cast<std::uint32_t>(seq);
        crossing.m_txId = tx;
        crossing.m_time = std::llround(seconds * g_TicksPerSecond);
        crossing.m_power = 100;
        crossing.m_hits = 100;
        crossing.m_loop = 1;
        Engine().TakeCrossing(crossing);
    }

    void Assign()
    {
        CRaceData &race = Race();
        std::lock_guard lock(race.Mutex());
        for (std::int32_t tx : {11, 12, 13}) {
            TxAssignment assignment;
            assignment.m_txId = tx;
            assignment.m_carNo = std::to_string(tx - 10);
            assignment.m_lastName = FormatC("Racer%d", tx);
            assignment.m_firstName = "First";
            race.m_savedAssignments.push_back(assignment);
            race.m_assignments.push_back(assignment);
        }
    }

    TempDir m_shellDir;
};

} // namespace

TEST_F(SessionParity, AScriptedRaceEndsTheSameThroughTheShellAndThroughThePage)
{
    const Outcome shell = RunThroughShell(m_shellDir);

    Open();
    // A decoder has answered: the flag buttons, and so their keys, can be used.
    Engine().m_interfaceSerial = 1;
    Engine().m_decoderSerial = 2;
    PostAppMessage(window->SessionNotices(), WM_DECODER_STATUS, 0, 0);
    Pump();
    Assign();
    int seq = 0;
    std::vector<std::string> states;
    for (const Step &step : kRace) {
        switch (step.kind) {
        case Step::Flag: {
            const CommandRow *row = page->Commands().Row(SessionCommandId(step.flag));
            ASSERT_TRUE(row && row->key.count() == 1) << SessionCommandRowOf(step.flag).shellName;
            Key(static_cast<Qt::Key>(row->key[0].key()));
            states.push_back(ButtonStates(*page));
            break;
        }
        case Step::Crossing: HandOff(++seq, step.tx, step.seconds); break;
        case Step::Elapsed: Race().m_elapsed = step.seconds; break;
        }
        Pump();
    }
    const std::vector<std::string> page = Dump(Race());
    Engine().m_interfaceSerial = 0;
    Engine().m_decoderSerial = 0;

    ASSERT_FALSE(page.empty());
    EXPECT_EQ(shell.lines, page);
    EXPECT_EQ(shell.states, states);
    // The race went where the steps say: the finish marker is in the log, and laps were
    // re-tagged under the caution and the red flag.
    std::string flags;
    for (const std::string &line : page)
        if (line[0] == 'C')
            flags += line.substr(line.find("flags=")) + " ";
    EXPECT_NE(flags.find('C'), std::string::npos);
    EXPECT_NE(flags.find('R'), std::string::npos);
    EXPECT_NE(std::find_if(page.begin(), page.end(),
                           [](const std::string &line) { return line.find("tx=20000001") != std::string::npos; }),
              page.end());
}

namespace {

// The race once more, stopped at its end, with the live web data on and its crossings in it.
std::vector<Step> StoppedRace()
{
    std::vector<Step> race = kRace;
    race.push_back(FlagStep(SessionCommand::Stop));
    return race;
}

const char *const kLiveOptions[] = {"ExportXML", "WriteXmlTimes"};
// The date and time each run stamps its session with.
const char *const kRaceDate = "2024-06-01 14:05:09";

RaceDateTime FixedRaceDate()
{
    return {true, LocalTimeOf(2024, 6, 1, 14, 5, 9)};
}

// Each flag writes into a web data folder of its own, so that every flag's file is kept.
std::string WebFolder(const TempDir &dir, int flag)
{
    const std::string folder = dir.File(FormatC("web%d", flag));
    MakeFolder(folder);
    return folder;
}

// What each flag left in its folder: the live race-data file, or nothing.
std::vector<std::string> LiveFiles(const TempDir &dir, int flags)
{
    std::vector<std::string> files;
    for (int flag = 1; flag <= flags; ++flag) {
        const std::string path = dir.File(FormatC("web%d/racedata.xml", flag));
        files.push_back(FileExists(path) ? ReadFileBytes(path) : std::string());
    }
    return files;
}

// Through the shell: before each flag the clocks follow the session as a decoder's status
// report makes them ("status"), and after it the file's rewrite is waited for ("live").
std::vector<std::string> LiveFilesThroughShell(const TempDir &dir, const std::vector<Step> &race)
{
    int flags = 0;
    {
        ShellProcess shell(TAVRICK_SH, dir);
        for (const char *option : kOptions)
            shell.Send(std::string("opt ") + option + " 1");
        for (const char *option : kLiveOptions)
            shell.Send(std::string("opt ") + option + " 1");
        shell.Send(std::string("racedate ") + kRaceDate);
        for (std::int32_t tx : {11, 12, 13})
            shell.Send(FormatC("assign %d %d Racer%d First - -", tx, tx - 10, tx));
        int seq = 0;
        for (const Step &step : race) {
            switch (step.kind) {
            case Step::Flag:
                shell.Send("set Miscl SaveWebPath " + WebFolder(dir, ++flags) + "\nstatus\nflag " +
                           SessionCommandRowOf(step.flag).shellName + "\nlive");
                break;
            case Step::Crossing: shell.Send(FormatC("x %d %d %.3f", ++seq, step.tx, step.seconds)); break;
            case Step::Elapsed: shell.Send(FormatC("elapsed %.3f", step.seconds)); break;
            }
        }
        shell.Send("quit");
        int written = 0;
        for (std::string line = shell.ReadLine(); !line.empty(); line = shell.ReadLine())
            written += line == "LIVE written=1" ? 1 : 0;
        EXPECT_EQ(written, flags);
        EXPECT_EQ(shell.Wait(), 0);
    }
    return LiveFiles(dir, flags);
}

} // namespace

TEST_F(SessionParity, EveryFlagWritesTheSameLiveRaceDataFileThroughTheShellAndThroughThePage)
{
    const std::vector<Step> race = StoppedRace();
    const std::vector<std::string> shell = LiveFilesThroughShell(m_shellDir, race);

    for (const char *option : kLiveOptions)
        WriteSettingDword(kSettingsRoot, "Miscl", option, 1);
    Open();
    // Only the flags write the file here: the one-second timer would rewrite it at any moment.
    Pump();
    page->KillTimer(kTimerOneSecond);
    Engine().m_interfaceSerial = 1;
    Engine().m_decoderSerial = 2;
    PostAppMessage(window->SessionNotices(), WM_DECODER_STATUS, 0, 0);
    Pump();
    Assign();
    page->ShownSession().Commands().SetDateClock(&FixedRaceDate);
    TempDir pageDir;
    int seq = 0;
    int flags = 0;
    for (const Step &step : race) {
        switch (step.kind) {
        case Step::Flag: {
            Option::SaveWebPath.Set(WebFolder(pageDir, ++flags));
            PostAppMessage(window->SessionNotices(), WM_DECODER_STATUS, 0, 0);
            Pump();
            const CommandRow *row = page->Commands().Row(SessionCommandId(step.flag));
            ASSERT_TRUE(row && row->key.count() == 1) << SessionCommandRowOf(step.flag).shellName;
            Key(static_cast<Qt::Key>(row->key[0].key()));
            ASSERT_TRUE(window->Outputs().WaitForLiveRaceData(std::chrono::seconds(10)));
            break;
        }
        case Step::Crossing: HandOff(++seq, step.tx, step.seconds); break;
        case Step::Elapsed: Race().m_elapsed = step.seconds; break;
        }
        Pump();
    }
    EXPECT_EQ(page->TimerInterval(kTimerOneSecond), -1);
    Engine().m_interfaceSerial = 0;
    Engine().m_decoderSerial = 0;
    const std::vector<std::string> files = LiveFiles(pageDir, flags);

    ASSERT_EQ(files.size(), shell.size());
    for (std::size_t flag = 0; flag < files.size(); ++flag)
        EXPECT_EQ(shell[flag], files[flag]) << "after flag " << flag + 1;
    // CAUTION, CAUTION - SCORE, RED FLAG, FINISH and STOP write the file; the others do not.
    EXPECT_EQ(std::count_if(files.begin(), files.end(), [](const std::string &file) { return !file.empty(); }),
              5);
    EXPECT_NE(files.back().find("<FLAG>Stop</FLAG>"), std::string::npos) << files.back();
    EXPECT_NE(files.back().find("<STARTTIME>14:05:09</STARTTIME>"), std::string::npos);
    EXPECT_NE(files.back().find("<CROSS>"), std::string::npos);
}
