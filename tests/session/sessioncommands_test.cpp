// The session's commands without a window: the flag keys through their command rows, with the
// flag bytes, the commands they leave enabled and the race states the viewers are sent; the
// crossing edits with the standings they leave and send; and the files STOP writes, read back
// against the standings the session holds.

#include "tests/session/sessionfixture.h"

#include "engine/resultsfiles.h"
#include "platform/files.h"
#include "tests/support/tempdir.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Standing = std::pair<std::int32_t, std::uint32_t>;

class SessionCommandsTest : public SessionFixture
{
protected:
    // A lap of racers 1 and 2, a second apart, half a minute after the last.
    void Lap()
    {
        m_now += 30;
        Cross(1, m_now);
        Cross(2, m_now + 1);
    }

    // The flag bytes: timing, pre-start, caution, caution-score, red flag, finish.
    std::string FlagBytes()
    {
        CRaceData &race = Race();
        std::string bytes;
        for (const auto *byte : {&race.m_bTiming, &race.m_bPreStart, &race.m_bCaution, &race.m_bCautionScore,
                                 &race.m_bRedFlag, &race.m_bFinish})
            bytes += byte->load() ? '1' : '0';
        return bytes;
    }
    // The commands enabled, in the order of the rows.
    std::string Enabled()
    {
        std::string states;
        for (const SessionCommandRow &row : kSessionCommandRows)
            states += Commands().CanRun(row.command) ? '1' : '0';
        return states;
    }
    std::size_t FinishMarkers()
    {
        std::lock_guard lock(Race().Mutex());
        std::size_t count = 0;
        for (const CrossingRecord &entry : Race().m_crossings)
            count += entry.m_txId == kFinishMarkerTx;
        return count;
    }
    // The race states sent to the viewers since the last call, in order.
    std::string RaceStatesSent()
    {
        std::string states;
        for (const ViewerMessage &message : ViewerMessages())
            if (message.id == kViewerRaceState && message.elements.size() == 3)
                states += std::to_string(message.elements[2].AsInt());
        return states;
    }
    // The running order sent last: each line's place, transponder and laps as shown.
    std::vector<std::string> RunningOrderSent(std::size_t racers)
    {
        std::vector<std::string> lines;
        for (const ViewerMessage &message : ViewerMessages())
            if (message.id == kViewerRacerLine && message.elements.size() == 16)
                lines.push_back(std::to_string(message.elements[0].AsInt()) + " " +
                                std::to_string(message.elements[4].AsInt()) + " " +
                                std::to_string(message.elements[5].AsInt()));
        if (lines.size() > racers)
            lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(racers));
        return lines;
    }

    double m_now = 0;
};

// Each key as the page's row runs it, whatever its button shows, from before the first session
// through a timed race, its finish, two STOPs and CONTINUE.
TEST_F(SessionCommandsTest, FlagKeysMoveTheSessionThroughItsStates)
{
    using enum SessionCommand;
    struct Step
    {
        SessionCommand command;
        bool lapBefore;
        const char *flagBytes;   // timing, pre-start, caution, caution-score, red flag, finish
        const char *enabled;     // PRE-START START CAUTION SCORE RED FINISH STOP CONTINUE LINEUP REFRESH
        const char *raceStates;  // sent to the viewers
        std::size_t finishMarkers;
    };
    const Step steps[] = {
        {Caution, false, "001000", "1100000100", "", 0},      // before any session: the byte alone
        {PreStart, false, "110000", "0100001001", "0", 0},    // a new session, its flags cleared
        {Caution, true, "111000", "0011111001", "2", 0},      // caution during the pre-start
        {PreStart, false, "110000", "0100001001", "1", 0},    // back to the pre-start
        {Start, true, "100000", "0011111001", "1", 0},        // the green start
        {Caution, true, "101000", "0101111011", "2", 0},
        {CautionScore, true, "100100", "0110111011", "2", 0},
        {RedFlag, true, "100010", "0100011011", "3", 0},
        {Start, true, "100000", "0011111001", "1", 0},
        {Finish, true, "100001", "0100001001", "", 1},
        {Finish, true, "100001", "0100001001", "", 1},        // no second marker
        {Start, true, "100000", "0011111001", "", 0},         // the marker goes: racing on
        {Finish, true, "100001", "0100001001", "", 1},
        {Stop, true, "000001", "1100000100", "4", 1},
        {Stop, false, "000001", "1100000100", "", 1},         // saved again as it stands
        {RedFlag, false, "000011", "1100000100", "", 1},      // a stopped race: the byte alone
        {Continue, false, "100000", "0011111001", "", 0},     // its marker goes, timing again
    };
    ConnectViewer();
    ASSERT_FALSE(HasFatalFailure());
    for (const Step &step : steps) {
        SCOPED_TRACE(std::string(SessionCommandRowOf(step.command).shellName) + " after " + FlagBytes());
        if (step.lapBefore)
            Lap();
        RaceStatesSent();
        Run(step.command);
        EXPECT_EQ(FlagBytes(), step.flagBytes);
        EXPECT_EQ(Enabled(), step.enabled);
        EXPECT_EQ(RaceStatesSent(), step.raceStates);
        EXPECT_EQ(FinishMarkers(), step.finishMarkers);
    }
    // Each STOP saved a copy of its own; the chooser was cancelled both times.
    std::size_t copies = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(g_WorkingDir + "/AutoSave"))
        ++copies;
    EXPECT_EQ(copies, 2u);
    EXPECT_EQ(m_choosers.Requests().size(), 2u);
    EXPECT_TRUE(m_boxes.Texts().empty());
}

// Each edit on a race of two racers four crossings each (rows 1 to 8: racer 1 at 10, 70, 130
// and 190 s, racer 2 a little after each): the standings rescored, and the same standings in
// the running order the viewers were sent.
TEST_F(SessionCommandsTest, CrossingEditsRescoreAndSendTheNewStandings)
{
    struct Edit
    {
        const char *what;
        std::function<void(SessionCommands &)> edit;
        std::vector<Standing> standings;
        std::size_t logged;
        std::vector<std::string> runningOrder; // place, transponder, laps shown
    };
    const Edit edits[] = {
        {"a manual crossing of racer 2 before row 5, halfway from 71.5 s to 130 s",
         [](SessionCommands &c) { EXPECT_TRUE(c.InsertManualCrossing(5, 2)); },
         {{2, 5}, {1, 4}}, 9, {"1 2 4", "2 1 3"}},
        {"racer 1's crossing at 70 s deleted: his next lap is timed from 10 s",
         [](SessionCommands &c) { c.DeleteCrossings(3, 3); }, {{2, 4}, {1, 3}}, 8, {"1 2 3", "2 1 2"}},
        {"a lap inserted before row 5: every later crossing is a lap on",
         [](SessionCommands &c) { c.InsertLap(5); }, {{1, 5}, {2, 5}}, 9, {"1 1 4", "2 2 4"}},
        {"the manual crossing deleted again: it leaves the log",
         [](SessionCommands &c) {
             EXPECT_TRUE(c.InsertManualCrossing(5, 2));
             c.DeleteCrossings(5, 5);
         },
         {{1, 4}, {2, 4}}, 8, {"1 1 3", "2 2 3"}},
        {"a row past the log: nothing inserted",
         [](SessionCommands &c) { EXPECT_FALSE(c.InsertManualCrossing(10, 2)); },
         {{1, 4}, {2, 4}}, 8, {"1 1 3", "2 2 3"}},
    };
    ConnectViewer();
    ASSERT_FALSE(HasFatalFailure());
    for (const Edit &edit : edits) {
        SCOPED_TRACE(edit.what);
        Run(SessionCommand::Stop);
        Run(SessionCommand::Start);
        for (double at : {10.0, 70.0, 130.0, 190.0}) {
            Cross(1, at);
            Cross(2, at + 1.5);
        }
        ASSERT_EQ(Standings(), (std::vector<Standing>{{1, 4}, {2, 4}}));
        ViewerMessages();
        edit.edit(Commands());
        EXPECT_EQ(Standings(), edit.standings);
        {
            std::lock_guard lock(Race().Mutex());
            EXPECT_EQ(Race().m_crossings.size(), edit.logged);
        }
        EXPECT_EQ(RunningOrderSent(edit.standings.size()), edit.runningOrder);
    }
}

// STOP saves the session three times: the autosave copy named by its class and the time, the
// file the operator names in the save chooser, and that file's XML copy for the upload. Each
// holds the session's standings.
TEST_F(SessionCommandsTest, StopWritesTheAutoSaveCopyTheChosenFileAndItsUploadCopy)
{
    UseAssignments("Heat 3", {{1, "7", "Ann", "Lee"}, {2, "12", "Bo", "Ray"}, {3, "5", "Cy", "Dee"}});
    const std::string chosen = g_WorkingDir + "/final heat.csv";
    m_choosers.Choose({chosen});
    Run(SessionCommand::Start);
    for (double at : {10.0, 70.0, 130.0}) {
        Cross(3, at);
        Cross(1, at + 1);
        Cross(2, at + 2);
    }
    Run(SessionCommand::Caution);
    Cross(2, 185);
    Cross(1, 187);
    Run(SessionCommand::Start);
    Cross(2, 240);
    Cross(1, 242);
    Run(SessionCommand::Finish);
    Cross(2, 300);
    Cross(1, 303);
    Cross(3, 320);
    Run(SessionCommand::Stop);
    ASSERT_TRUE(TheSession().WaitForXmlCopies(kPatience));
    // 1 and 2 crossed under caution and were timed again from their next crossing; each counted
    // his fourth lap after the finish. 3's first crossing since the caution is timed again too.
    const std::vector<Standing> standings = Standings();
    ASSERT_EQ(standings, (std::vector<Standing>{{2, 4}, {1, 4}, {3, 3}}));
    std::size_t logged = 0;
    {
        std::lock_guard lock(Race().Mutex());
        logged = Race().m_crossings.size();
    }

    std::vector<std::string> autoSaved;
    for (const auto &entry : std::filesystem::directory_iterator(g_WorkingDir + "/AutoSave"))
        autoSaved.push_back(entry.path().string());
    ASSERT_EQ(autoSaved.size(), 1u);
    EXPECT_TRUE(std::regex_match(PathFileName(autoSaved[0]), std::regex(R"(Heat 3 \d\d-\d\d-\d\d \d{6}[AP]M\.csv)")))
        << autoSaved[0];
    const std::vector<FileChooserRequest> asked = m_choosers.Requests();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, ChooserKind::SaveFile);
    EXPECT_EQ(PathFileName(asked[0].initialPath), "Heat 3") << "the class is the name offered";
    // The two results files are one text.
    EXPECT_EQ(ReadFileBytes(chosen), ReadFileBytes(autoSaved[0]));

    // The upload's copy lists the official results, which are the standings here.
    const std::string xml = ReadFileBytes(g_WorkingDir + "/UploadXML/final heat.xml");
    const std::regex car(R"(<CAR>\s*<POSITION>(\d+)</POSITION>[\s\S]*?<TXID>(\d+)</TXID>\s*<LAPS>(\d+)</LAPS>)");
    std::vector<std::string> listed;
    for (auto match = std::sregex_iterator(xml.begin(), xml.end(), car); match != std::sregex_iterator(); ++match)
        listed.push_back((*match)[1].str() + " " + (*match)[2].str() + " " + (*match)[3].str());
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < standings.size(); ++i)
        expected.push_back(std::to_string(i + 1) + " " + std::to_string(standings[i].first) + " " +
                           std::to_string(standings[i].second - 1));
    EXPECT_EQ(listed, expected);

    // Read back, the results file gives the standings and the log the session holds.
    Race().Reset();
    TheSession().Files().m_strResultsPath = chosen;
    ASSERT_TRUE(TheSession().Files().ReadResultsFile(false));
    EXPECT_EQ(Standings(), standings);
    {
        std::lock_guard lock(Race().Mutex());
        EXPECT_EQ(Race().m_crossings.size(), logged);
        EXPECT_EQ(Race().m_strClass, "Heat 3");
    }
    EXPECT_TRUE(m_boxes.Texts().empty());
}

// FINISH and RED FLAG pressed again and again at random moments while a read-back brings
// batches of the decoder's stored crossings in, on a thread of its own as the link's reader
// does: each key takes its effect once, one finish marker and one red flag sent, for the
// flags a batch is scored under are never the session's own.
TEST_F(SessionCommandsTest, KeysPressedWhileStoredCrossingsComeInTakeTheirEffectOnce)
{
    ConnectViewer();
    ASSERT_FALSE(HasFatalFailure());
    Run(SessionCommand::Start);
    for (int lap = 0; lap < 3; ++lap)
        Lap();
    RaceStatesSent();

    std::atomic<bool> done{false};
    std::atomic<int> batches{0};
    // The presses' order is fixed by the seed below: the first RED FLAG is the fourth press, so
    // the batches go on until both keys were pressed among them, however fast this machine is.
    std::atomic<int> presses{0};
    const CRaceEngine::RecoveryStart began = Engine().RecoveryStartNow();
    std::thread reader([&] {
        std::mt19937 random(7);
        std::uint32_t seq = 1000000;
        for (int batch = 0; batch < 200 || presses < 8; ++batch) {
            // Each batch was made before the newest live crossing: it lands among the log.
            std::vector<CrossingRecord> crossings;
            for (int i = 0; i < 32; ++i)
                crossings.push_back(DecoderPassing(++seq, 3 + static_cast<std::int32_t>(random() % 4),
                                                   Ticks(1 + (random() % 50000) / 1000.0)));
            Engine().TakeStoredCrossings(std::move(crossings), began);
            ++batches;
            std::this_thread::yield();
        }
        done = true;
    });
    std::mt19937 random(11);
    while (batches == 0)
        std::this_thread::yield();
    while (!done) {
        for (unsigned wait = random() % 2000; wait > 0; --wait)
            std::this_thread::yield();
        Run(random() % 2 ? SessionCommand::Finish : SessionCommand::RedFlag);
        ++presses;
    }
    reader.join();
    EXPECT_GT(presses, 2);
    EXPECT_EQ(FinishMarkers(), 1u);
    EXPECT_EQ(RaceStatesSent(), "3");
}

} // namespace
