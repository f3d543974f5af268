// The program started again after it stopped while a session was timed: the recovery question
// and what each answer does with the recovery file, "CurSeqNum.DAT" and the next session.

#include "ui/assign/dlgassign.h"
#include "ui/main/dlgmain.h"

#include "tests/support/filechooserrecorder.h"
#include "tests/support/patience.h"
#include "tests/ui/uifixture.h"
#include "grid/gridctrl.h"
#include "ui/timing/dialogs/dlgtranspondercheck.h"
#include "ui/timing/dlgtiming.h"
#include "widgets/colortabctrl.h"

#include "platform/patchedfile.h"
#include "platform/qt/qtmessagetarget.h"

#include <QAbstractButton>
#include <QApplication>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>

namespace {

constexpr const char *kQuestion = "VKT Currently Contains Data.  Attempt to Recover Data?";

// A recovery file of three crossings of transponder 11, the last one under caution, with the
// sequence line given.
std::string RecoveryText(const std::string &sequenceLine)
{
    std::string text = "DECODER_TYPE,ZARN\r\n" + sequenceLine +
                       "\r\nClass,Heat 1\r\nDate,06/01/24\r\nTime,02:35PM\r\nElapsed,130.000000\r\n"
                       "StartTime,0.000000\r\nStartTimeDec,0.000000\r\nFinishTime,0.000000\r\n"
                       "Place,Car No.,Tx ID,Last Name,First Name,Adj,Misc\r\n1,7,11,Lee,Ann,0,---\r\n"
                       "Official Results\r\nPlace,Car No.,Tx ID,Last Name,First Name,Adj,Misc\r\n"
                       "Crossing Records\r\nTx ID,Time,Hits,Power,Caution(1=True),MinTime(1=Greater "
                       "than Min),MinPower(1=Greater than Min),Restart(1=True),Manual(1=True),"
                       "PreStart(1=TRUE),CautionScore(1=TRUE),Delete(1=TRUE),Batt(1=TRUE),"
                       "ForceCount(1=TRUE),Loop,Lap,Misc\r\n";
    int seq = 28;
    for (const char *row : {"11,655360,100,100,0,", "11,4587520,100,100,0,", "11,8519680,100,100,1,"})
        text += std::string(row) + "1,1,0,0,0,0,0,0,0,1,1," + std::to_string(seq++) + "\r\n";
    return text + "\r\nCar,ID,Notes\r\n7,11,\r\n";
}

class RestartRecovery : public UiFixture
{
protected:
    RestartRecovery()
    {
        DriveTheSessionOf(window);
        NoSerialPorts();
        // The decoder held a session whose first crossing was number 21.
        WriteFileBytes(Data("CurSeqNum.DAT"), "21");
        window = std::make_unique<CDlgMain>();
        Link().ReadCurrentSequence();
        window->OnInitDialog();
        QCoreApplication::processEvents();
        page = window->TimingPage();
        m_atOpen = m_boxes.Texts().size();
    }
    ~RestartRecovery() override
    {
        Race().SetFlagState(FlagState::Stopped);
        Link().StopTiming();
        if (window && window->isVisible())
            window->close();
    }

    std::string Data(const std::string &name) const { return g_WorkingDir + "/" + name; }

    // The boxes since the window opened (which tells that the serial port is not there).
    std::vector<std::string> Told() const
    {
        std::vector<std::string> texts = m_boxes.Texts();
        texts.erase(texts.begin(), texts.begin() + static_cast<std::ptrdiff_t>(m_atOpen));
        return texts;
    }

    void AskQuestion(int answer)
    {
        m_boxes.Answer(answer);
        PostAppMessage(window->SessionNotices(), WM_DECODER_HAS_DATA, 0, 0);
        QCoreApplication::processEvents();
    }

    std::size_t Logged()
    {
        std::lock_guard lock(Race().Mutex());
        return Race().m_crossings.size();
    }

    std::vector<std::string> AutoSaveFiles() const
    {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto &entry : std::filesystem::directory_iterator(Data("AutoSave"), error))
            names.push_back(entry.path().filename().string());
        return names;
    }

    FileChooserRecorder m_choosers;
    std::unique_ptr<CDlgMain> window;
    CDlgTiming *page = nullptr;
    std::size_t m_atOpen = 0;
};

} // namespace

// The session comes back with the race parameters it was timed with and, chosen again on the
// Assign page, the list its class names, whose backup transponders score again; the list's own
// parameters were edited since, the session's are those of its file.
TEST_F(RestartRecovery, AYesBringsTheSessionBackUnderTheFlagThatWasOut)
{
    std::filesystem::create_directories(Data("Assign"));
    WriteFileBytes(Data("Assign/HEAT 1.CSV"), "11,7,Lee,Ann,,44,\r\n22,8,Roe,Bo,,,\r\n");
    WriteFileBytes(Data("Assign/HEAT 1.DAT"), "Laps,20\r\nLength,300.000\r\nDuration,5.0\r\nBreakout,0.5\r\n");
    const std::string parameters = "LAPS,30,LENGTH,402.500,DURATION,12.500,BREAKOUT,1.250";
    WriteFileBytes(Data("recovery.csv"), RecoveryText("SEQ_NUM,30,FIRST,21,FLAGS,C," + parameters));
    AskQuestion(IDYES);
    CRaceData &race = Race();
    EXPECT_EQ(Told(), std::vector<std::string>{kQuestion});
    EXPECT_EQ(race.m_raceLaps.load(), 30u);
    EXPECT_EQ(race.m_trackLength.load(), 402.5f);
    EXPECT_EQ(race.m_raceDuration.load(), 12.5f);
    EXPECT_EQ(race.m_breakoutSec.load(), 1.25f);
    EXPECT_EQ(window->AssignPage()->Model().Name(), "HEAT 1");
    {
        std::lock_guard lock(race.Mutex());
        TxAssignment assignment;
        std::uint8_t hasBackup = 0;
        ASSERT_TRUE(race.FindAssignment(44, assignment, &hasBackup));
        EXPECT_EQ(assignment.m_txId, 11);
        EXPECT_TRUE(race.FindAssignment(22, assignment));
    }
    EXPECT_EQ(Logged(), 3u);
    // The transponder check shows the racers the session came back with.
    ASSERT_NE(page->TransponderCheckWindow(), nullptr);
    EXPECT_GT(page->TransponderCheckWindow()->m_detectedGrid->GetRowCount(), 1);
    EXPECT_EQ(race.GetFlagState(), FlagState::Caution);
    EXPECT_EQ(race.m_nextSeq.load(), 31u);
    EXPECT_EQ(Engine().m_bRecovering.load(), 1);
    EXPECT_EQ(window->Tabs()->GetCurSel(), 2);
    EXPECT_TRUE(page->Button(SessionCommand::Start)->isEnabled());
    EXPECT_FALSE(page->Button(SessionCommand::Caution)->isEnabled());

    // While the crossings come back a flag key rewrites the file as at any time, its counter
    // the last crossing before those still to come.
    page->ShownSession().Commands().OnOneSecond();
    EXPECT_EQ(ReadFileBytes(Data("CurSeqNum.DAT")), "21");

    // A flag changed while timing is in the file at once (written off the window's thread).
    page->ShownSession().Commands().Start();
    ASSERT_TRUE(page->ShownSession().Commands().WaitForRecoveryFile(kPatience));
    EXPECT_NE(ReadFileBytes(Data("recovery.csv")).find("\r\nSEQ_NUM,30,FIRST,21,FLAGS,-,LAPS,30,"),
              std::string::npos);
}

// Which recovery file is the session's: one that names the session's first crossing, or none
// yet; an older one that names none, when it was written after that crossing. Any other is
// kept in "AutoSave" and the session comes from the decoder alone.
TEST_F(RestartRecovery, OnlyTheSessionsOwnRecoveryFileIsTaken)
{
    struct Case
    {
        const char *line;
        bool taken;
        FlagState flag;
        const char *told; // the start of the box after the question, or empty
    };
    const Case cases[] = {
        {"SEQ_NUM,30,FIRST,21,FLAGS,R", true, FlagState::RedFlag, ""},
        {"SEQ_NUM,30,FIRST,0,FLAGS,S", true, FlagState::CautionScore, ""},
        {"SEQ_NUM,30,FIRST,5,FLAGS,C", false, FlagState::Green,
         "The recovery file holds another session (kept as \"AutoSave/Heat 1 "},
        {"SEQ_NUM,30", true, FlagState::Green, "The recovery file does not say which flag"},
        {"SEQ_NUM,20", false, FlagState::Green, "The recovery file holds another session"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        std::filesystem::remove_all(Data("AutoSave"));
        Link().StopTiming();
        WriteFileBytes(Data("CurSeqNum.DAT"), "21");
        Link().ReadCurrentSequence();
        const std::string text = RecoveryText(c.line);
        WriteFileBytes(Data("recovery.csv"), text);
        Engine().m_bRecoveryPromptPending = 1;
        const std::size_t before = m_boxes.Texts().size();
        AskQuestion(IDYES);

        const std::vector<std::string> texts = m_boxes.Texts();
        ASSERT_GE(texts.size(), before + 1);
        const std::string told = texts.size() > before + 1 ? texts.back() : "";
        EXPECT_EQ(told.substr(0, std::string(c.told).size()), c.told) << told;
        EXPECT_EQ(Logged(), c.taken ? 3u : 0u);
        EXPECT_EQ(Race().GetFlagState(), c.flag);
        EXPECT_EQ(Race().m_nextSeq.load(), c.taken ? 31u : 21u);
        if (!c.taken) {
            ASSERT_EQ(AutoSaveFiles().size(), 1u);
            EXPECT_EQ(ReadFileBytes(Data("AutoSave/" + AutoSaveFiles()[0])), text);
        }
    }
}

TEST_F(RestartRecovery, ANoKeepsTheSessionAndTheNextStartAsksBeforeRenewingItsFile)
{
    const std::string text = RecoveryText("SEQ_NUM,30,FIRST,21,FLAGS,-");
    WriteFileBytes(Data("recovery.csv"), text);
    AskQuestion(IDNO);
    EXPECT_EQ(Logged(), 0u);
    EXPECT_EQ(Race().m_bTiming.load(), 0);
    ASSERT_EQ(AutoSaveFiles().size(), 1u);
    EXPECT_TRUE(AutoSaveFiles()[0].starts_with("Heat 1 ")) << AutoSaveFiles()[0];
    EXPECT_EQ(ReadFileBytes(Data("AutoSave/" + AutoSaveFiles()[0])), text);
    EXPECT_EQ(ReadFileBytes(Data("recovery.csv")), text);
    EXPECT_EQ(ReadFileBytes(Data("CurSeqNum.DAT")), "21");

    // START (and CONTINUE, which renews the file too) asks; No leaves the session where
    // Recover finds it.
    m_boxes.Answer(IDNO);
    page->ShownSession().Commands().Continue();
    EXPECT_EQ(Told().size(), 2u);
    m_boxes.Answer(IDNO);
    page->ShownSession().Commands().Start();
    ASSERT_EQ(Told().size(), 3u);
    EXPECT_EQ(Told()[1], Told()[2]);
    EXPECT_NE(Told()[2].find("Its recovery file is kept as \"AutoSave/Heat 1 "), std::string::npos)
        << Told()[2];
    EXPECT_EQ(Race().m_bTiming.load(), 0);
    EXPECT_EQ(ReadFileBytes(Data("recovery.csv")), text);
    EXPECT_EQ(ReadFileBytes(Data("CurSeqNum.DAT")), "21");

    // Yes: the new session starts and renews both files; the next start asks nothing.
    m_boxes.Answer(IDYES);
    page->ShownSession().Commands().Start();
    EXPECT_EQ(Told().size(), 4u);
    EXPECT_EQ(Race().m_bTiming.load(), 1);
    EXPECT_EQ(ReadFileBytes(Data("CurSeqNum.DAT")), "0");
    const std::string renewed = ReadFileBytes(Data("recovery.csv"));
    EXPECT_NE(renewed.find("\r\nSEQ_NUM,0,FIRST,0,FLAGS,-,LAPS,0,LENGTH,0.000,DURATION,0.000,BREAKOUT,0.000\r\n"
                           "Class,"),
              std::string::npos)
        << renewed;
    EXPECT_EQ(renewed.find("\r\n11,"), std::string::npos) << "no crossing of the session before";
    page->ShownSession().Commands().Stop();
    page->ShownSession().Commands().Start();
    EXPECT_EQ(Told().size(), 4u);
    EXPECT_EQ(AutoSaveFiles().size(), 2u) << "the copy and the stop's autosave";
}

// A No when the journal beside the recovery file does not fit it (the folder is a copy changed
// since): nothing reads the file, so it is kept as it stands, with the journal beside the copy,
// and a box tells why; the next session still asks before it replaces the file.
TEST_F(RestartRecovery, ANoKeepsARecoveryFileItsJournalDoesNotFitAsItStands)
{
    const std::string text = RecoveryText("SEQ_NUM,30,FIRST,21,FLAGS,-");
    WriteFileBytes(Data("recovery.csv"), text);
    FileStamp stamp;
    ASSERT_TRUE(GetFileStamp(Data("recovery.csv"), stamp));
    // The journal of a rewrite of another file, whose start read "Decoder".
    std::string otherBefore = text;
    otherBefore.replace(0, 7, "Decoder");
    const std::string journal =
        PatchJournalText({{0, "Changed"}}, text.size(), stamp.device, stamp.inode + 1, otherBefore);
    WriteFileBytes(Data("recovery.csv.journal"), journal);
    AskQuestion(IDNO);

    EXPECT_EQ(Logged(), 0u);
    std::vector<std::string> kept = AutoSaveFiles();
    std::sort(kept.begin(), kept.end());
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_TRUE(kept[0].starts_with("Heat 1 ") && kept[0].ends_with(".csv")) << kept[0];
    EXPECT_EQ(kept[1], kept[0] + ".journal");
    EXPECT_EQ(ReadFileBytes(Data("AutoSave/" + kept[0])), text);
    EXPECT_TRUE(ReadFileBytes(Data("AutoSave/" + kept[1])) == journal);
    EXPECT_EQ(ReadFileBytes(Data("recovery.csv")), text);
    EXPECT_TRUE(ReadFileBytes(Data("recovery.csv.journal")) == journal);
    ASSERT_EQ(Told().size(), 2u);
    EXPECT_EQ(Told()[1], "The recovery file was not read: the journal beside it holds a rewrite of "
                         "it that was cut short and does not fit the file (it was changed since, "
                         "or the journal is damaged), so the file may be a mix of two states.  It "
                         "is kept as it stands, with its journal, as \"AutoSave/" + kept[0] + "\".");

    m_boxes.Answer(IDNO);
    page->ShownSession().Commands().Start();
    ASSERT_EQ(Told().size(), 3u);
    EXPECT_NE(Told()[2].find("Its recovery file is kept as \"AutoSave/" + kept[0] + "\""),
              std::string::npos)
        << Told()[2];
    EXPECT_EQ(Race().m_bTiming.load(), 0);
}
