// The results file commands on a fake Timing page, with a fixed clock: which chooser each
// command opens and where, what the page shows afterwards, and where the files land.

#include "engine/options.h"
#include "engine/raceengine.h"
#include "engine/racedata.h"
#include "links/decoderlink.h"
#include "platform/tonesink.h"
#include "engine/resultsfiles.h"
#include "engine/settingsstore.h"
#include "platform/fileerrors.h"
#include "platform/files.h"
#include "tests/engine/fakeresultspage.h"
#include "tests/support/filechooserrecorder.h"
#include "tests/support/localtime.h"
#include "tests/support/messageboxrecorder.h"
#include "tests/support/resultsfiletext.h"
#include "tests/support/tempdir.h"
#include "core/resultscommandpage.h"
#include "core/resultsfilecommands.h"
#include "core/sessionview.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

// The Timing page as the commands see it: what they set is kept, what they ask of the grids
// and the export is listed in order.
class FakeCommandPage : public CResultsCommandPage, public SessionView
{
public:
    explicit FakeCommandPage(CRaceData &race) : m_filePage(&race), m_files(m_filePage, race) {}

    CResultsFiles &ResultsFiles() override { return m_files; }
    SessionView &View() override { return *this; }
    // The tests read these maps back with operator[], which adds an empty entry for an id that was
    // never set. A check of the whole map, or that it is empty, must therefore come before any
    // single label or tab is looked up.
    void SetLabelText(int labelId, const std::string &text) override { labels[labelId] = text; }
    void SetTitleEdit(const std::string &text) override { titleEdit = text; }
    void SetMainWindowTitle(const std::string &title) override { windowTitle = title; }
    void EnablePaneTab(int index, bool enable) override { tabEnabled[index] = enable; }
    void SelectPaneTab(int index) override { selectedTab = index; }
    void ClearPlaceGrid() override { calls.push_back("ClearPlaceGrid"); }
    void ResizePlaceGridRows() override { calls.push_back("ResizePlaceGridRows"); }
    void UpdateLapsToGo() override { calls.push_back("UpdateLapsToGo"); }
    void SetupCrossingPanes() override { calls.push_back("SetupCrossingPanes"); }
    void SetupResultsPane() override { calls.push_back("SetupResultsPane"); }
    void ResizeResultsRows() override { calls.push_back("ResizeResultsRows"); }
    // The path is listed when the returned taker is called, not when the copy is prepared, so
    // xmlExports holds the copies really asked for. The path is captured by value because the
    // taker outlives this call. The future returned has no shared state: valid() is false, and a
    // caller must test that before waiting on it.
    XmlCopyTaker PrepareXmlCopy(const std::string &path) override
    {
        return [this, path](const std::shared_ptr<const SavedCrossings> &) {
            xmlExports.push_back(path);
            return std::shared_future<int>();
        };
    }
    // Inside this class the pointer is the address of the whole FakeCommandPage, so a test can
    // compare a request's owner with &m_page. The address of the SessionView base may differ from
    // it.
    const void *ChooserOwner() const override { return this; }
    int RunRecoveryDialog() override
    {
        calls.push_back("RunRecoveryDialog");
        return recoveryAnswer;
    }
    void ShowTransponderCheck(bool reset) override
    {
        calls.push_back(reset ? "ShowTransponderCheck(reset)" : "ShowTransponderCheck");
    }
    void UpdateFtpControls() override { calls.push_back("UpdateFtpControls"); }

    // The answer the fake dialog gives. The tests use 0 for the most recent session and 1 for a
    // number entered; a test that sets nothing gets a cancelled dialog.
    int recoveryAnswer = CResultsCommandPage::kRecoveryCancelled;

    std::map<int, std::string> labels;
    // A marker no command would set, so that a title never touched can be told from one set to an
    // empty string.
    std::string titleEdit = "<unset>";
    std::string windowTitle = "<unset>";
    std::map<int, bool> tabEnabled;
    int selectedTab = -1;
    std::vector<std::string> calls;
    // This list has no lock, and one test reads it straight after OnSaveResults without calling
    // FinishSave. A taker must therefore have run before the save command returns, not later on
    // the writing thread.
    std::vector<std::string> xmlExports;

private:
    // The page must stay declared before the files object: members are built in this order, and
    // m_files is given a reference to m_filePage. Destruction runs the other way, so the page also
    // outlives its user.
    FakeResultsPage m_filePage;
    CResultsFiles m_files;
};

// Saturday 1 June 2024, 2:35:12 PM local time.
std::time_t StopTime()
{
    // In file names this moment reads "06-01-24 023512PM": month, day and two-digit year, then the
    // twelve-hour time. As the clock stands still, two stops in one test ask for the same name.
    return LocalTimeOf(2024, 6, 1, 14, 35, 12);
}

// Its official results list nobody.
const std::string kResultsText = ResultsText("Heat 3", false);

// Each test gets its own temporary folder, settings store and race, while the working folder, the
// chooser paths and the settings store in use are globals. The constructor points those at the
// test's own objects and the destructor takes them back, so no test sees the folders or settings
// of the one before.
class ResultsCommandsTest : public ::testing::Test
{
protected:
    // The old working folder is copied in the initializer list, before the body replaces it. The
    // two chooser paths are cleared, so a chooser's starting folder comes from the test itself.
    ResultsCommandsTest() : m_store(m_dir.File("settings.QSX")), m_savedWorkingDir(g_WorkingDir)
    {
        SetSettingsStore(&m_store);
        g_WorkingDir = m_dir.File("data");
        MakeFolder(g_WorkingDir);
        g_OpenPath.clear();
        g_SavePath.clear();
    }
    // The body runs before the members are destroyed, so the global store pointer is reset while
    // m_store still exists. Left set, it would point at a dead object once the fixture is gone.
    ~ResultsCommandsTest() override
    {
        g_OpenPath.clear();
        g_SavePath.clear();
        g_WorkingDir = m_savedWorkingDir;
        SetSettingsStore(nullptr);
    }

    std::string Data(const std::string &name) const { return g_WorkingDir + "/" + name; }
    // Puts the same fixed results text under the name given, making the folder first, and returns
    // the full path for a chooser answer.
    std::string ResultsFile(const std::string &name)
    {
        MakeFolder(Data("Results"));
        WriteFileBytes(Data("Results/" + name), kResultsText);
        return Data("Results/" + name);
    }
    // The fallback is not an empty string, so a setting that was never written shows up as
    // "<missing>" and not as a blank value.
    std::string Stored(const char *name)
    {
        return ReadSettingString(kSettingsRoot, "Miscl", name, "<missing>");
    }
    std::vector<FileChooserRequest> Requests() const { return m_choosers.Requests(); }
    std::size_t Racers()
    {
        std::lock_guard lock(m_race.Mutex());
        return m_race.m_racers.GetCount();
    }

    // The order of these members matters. The store is built on a path inside m_dir, and m_page
    // and m_commands refer to m_race, so each comes after what it uses. In reverse order at the
    // end, the commands go first and the folder last.
    TempDir m_dir;
    CSettingsStore m_store;
    std::string m_savedWorkingDir;
    MessageBoxRecorder m_boxes;
    FileChooserRecorder m_choosers;
    CRaceData m_race;
    FakeCommandPage m_page{m_race};
    CResultsFileCommands m_commands{m_page, m_race, StopTime};
};

TEST_F(ResultsCommandsTest, StopSavesACopyInAutoSaveAndThenAsksForAName)
{
    // The two class names differ on purpose: the autosave copy must take its name from m_strClass,
    // while the save chooser must offer m_strSavedClass.
    m_race.m_strClass = "Heat 3";
    m_race.m_strSavedClass = "Heat 3 saved";
    m_choosers.Cancel();
    m_commands.SaveAtStop();

    const std::string autosave = Data("AutoSave/Heat 3 06-01-24 023512PM.csv");
    // There is no FinishSave here, so the copy must be on the disk by the time SaveAtStop returns.
    EXPECT_TRUE(FileExists(autosave));
    // The 31 characters are 17 for "DECODER_TYPE,ZARN", 2 for the line end and 12 for "Class,Heat
    // 3".
    EXPECT_EQ(ReadFileBytes(autosave).substr(0, 31), "DECODER_TYPE,ZARN\r\nClass,Heat 3");
    ASSERT_EQ(Requests().size(), 1u);
    EXPECT_EQ(Requests()[0].kind, ChooserKind::SaveFile);
    EXPECT_EQ(Requests()[0].initialPath, Data("Results/Heat 3 saved"));
    // The copy is no file in hand, and nothing names it.
    EXPECT_EQ(m_commands.m_strResultsFile, "");
    EXPECT_EQ(m_page.windowTitle, "<unset>");
    EXPECT_TRUE(m_page.xmlExports.empty());
}

// STOP's autosave copy goes to the disk while the save chooser is open: a copy that fails is
// told while the operator is still in the chooser, and once.
TEST_F(ResultsCommandsTest, AFailedAutoSaveIsToldBeforeTheSaveChooserCloses)
{
    m_race.m_strClass = "Heat 3";
    // A plain file with the folder's name makes it impossible to create AutoSave, so the copy is
    // bound to fail.
    WriteFileBytes(Data("AutoSave"), "a file where the folder should be");
    std::vector<std::string> toldInTheChooser;
    // The hook runs in place of the chooser, so whatever it sees in m_boxes was told while the
    // chooser was open. It polls every 10 ms for up to 2000 rounds, about 20 seconds, and goes on
    // as soon as a box appears; a failure told only afterwards leaves the list empty.
    const FileChooserHook previous = SetFileChooserHook([this, &toldInTheChooser](const FileChooserRequest &) {
        for (int i = 0; i < 2000 && m_boxes.Texts().empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        toldInTheChooser = m_boxes.Texts();
        return FileChooserAnswer{};
    });
    m_commands.SaveAtStop();
    // The hook holds a reference to a local of this test, so the previous one must be back before
    // the test returns.
    SetFileChooserHook(previous);
    ASSERT_EQ(toldInTheChooser.size(), 1u);
    // The same list after the command has ended shows that the failure was not told a second time.
    EXPECT_EQ(m_boxes.Texts(), toldInTheChooser);
}

TEST_F(ResultsCommandsTest, AutoSaveNamesStayInsideAutoSaveAndNeverOverwrite)
{
    // The slash, the backslash and the control byte each become an underscore, giving
    // "Pro_Am_.._". The two dots may stay, since without a separator beside them they are part of
    // a name and not a step up to the parent folder.
    m_race.m_strClass = "Pro/Am\\..\x01";
    m_commands.SaveAtStop();
    // With the fixed clock the second stop arrives at the same name, so its copy must get " (2)"
    // and the first must remain.
    m_commands.SaveAtStop();
    EXPECT_TRUE(FileExists(Data("AutoSave/Pro_Am_.._ 06-01-24 023512PM.csv")));
    EXPECT_TRUE(FileExists(Data("AutoSave/Pro_Am_.._ 06-01-24 023512PM (2).csv")));
    EXPECT_EQ(FileNamePart("Heat 3"), "Heat 3");

    // A session without a class: the name starts with its date, not with a blank.
    m_race.m_strClass.clear();
    m_commands.SaveAtStop();
    EXPECT_TRUE(FileExists(Data("AutoSave/06-01-24 023512PM.csv")));
}

TEST_F(ResultsCommandsTest, SaveWithoutAFileInHandAsksOfferingTheSessionTitle)
{
    m_commands.m_strSessionTitle = "Feature";
    m_race.m_bQualify = 1;
    const std::string chosen = Data("Results/Feature.csv");
    m_choosers.Choose({chosen});
    EXPECT_TRUE(m_commands.OnSaveResults());
    // The file goes to the disk on a thread of its own.
    EXPECT_TRUE(m_commands.FinishSave());

    ASSERT_EQ(Requests().size(), 1u);
    const FileChooserRequest request = Requests()[0];
    EXPECT_EQ(request.kind, ChooserKind::SaveFile);
    // The name is proposed without an extension; "csv" is passed separately as the default
    // extension.
    EXPECT_EQ(request.initialPath, Data("Results/Feature"));
    EXPECT_EQ(request.defaultExt, "csv");
    EXPECT_EQ(request.filter, "Results Files (*.csv)|*.csv||");
    EXPECT_TRUE(request.flags & FC_OVERWRITEPROMPT);
    EXPECT_EQ(request.owner, nullptr);
    EXPECT_TRUE(FileExists(chosen));

    EXPECT_EQ(m_commands.m_strResultsFile, "Feature.csv");
    EXPECT_EQ(m_page.titleEdit, "Feature");
    EXPECT_EQ(m_page.labels[CResultsCommandPage::kSessionNameLabel], "Feature");
    EXPECT_EQ(m_page.windowTitle, "Tavrick - " + chosen);
    // A save moves the starting folder of both choosers, so the next Open begins where the file
    // was saved.
    EXPECT_EQ(g_SavePath, Data("Results"));
    EXPECT_EQ(g_OpenPath, Data("Results"));
    EXPECT_EQ(Stored("SavePath"), Data("Results"));
    EXPECT_EQ(m_page.xmlExports, std::vector<std::string>{Data("UploadXML/Feature.xml")});
    EXPECT_EQ(m_page.ResultsFiles().m_bResultsQualify, 1);

    // With the file in hand Save writes at once, and its copy for the upload with it.
    std::remove(chosen.c_str());
    // The file was deleted just above, so finding it again proves a new write, and the request
    // count still at 1 proves that no chooser was opened for it.
    EXPECT_TRUE(m_commands.OnSaveResults());
    EXPECT_TRUE(m_commands.FinishSave());
    EXPECT_EQ(Requests().size(), 1u);
    EXPECT_TRUE(FileExists(chosen));
    EXPECT_EQ(m_page.xmlExports,
              (std::vector<std::string>{Data("UploadXML/Feature.xml"), Data("UploadXML/Feature.xml")}));
}

// The upload sends the XML copy: whenever the results file it was made of is written again, so
// is the copy. A file opened has the copy that stands under its name (in any letter case); the
// autosave copies and a file opened without one get none.
TEST_F(ResultsCommandsTest, TheXmlCopyIsWrittenWheneverItsResultsFileIs)
{
    MakeFolder(Data("UploadXML"));
    WriteFileBytes(Data("UploadXML/HEAT 3.XML"), "old");
    m_choosers.Choose({ResultsFile("Heat 3.csv")});
    m_commands.OnOpenResults();
    EXPECT_TRUE(m_commands.OnSaveResults());
    // The path is the one found on the disk, in its own letter case, not "Heat 3.xml". On a disk
    // that tells cases apart, that name would leave the old copy standing beside a new one.
    EXPECT_EQ(m_page.xmlExports, std::vector<std::string>{Data("UploadXML/HEAT 3.XML")});

    m_page.xmlExports.clear();
    m_choosers.Choose({ResultsFile("Heat 4.csv")});
    m_commands.OnOpenResults();
    EXPECT_TRUE(m_commands.OnSaveResults());
    EXPECT_TRUE(m_page.xmlExports.empty());

    m_choosers.Cancel();
    m_commands.SaveAtStop();
    EXPECT_TRUE(m_page.xmlExports.empty());
}

TEST_F(ResultsCommandsTest, SaveAsCancelledLeavesNoFileToOverwriteUnasked)
{
    // This answers one chooser only. The two that follow have no answer waiting and come back
    // cancelled, as the test needs.
    m_choosers.Choose({Data("Results/First.csv")});
    m_commands.OnSaveResults();
    // The bytes read next are the yardstick for the end of the test, so the writing thread must be
    // done first.
    ASSERT_TRUE(m_commands.FinishSave());
    const std::string first = ReadFileBytes(Data("Results/First.csv"));
    MakeFolder(Data("elsewhere"));
    g_SavePath = Data("elsewhere");
    EXPECT_FALSE(m_commands.OnSaveResultsAs()); // cancelled
    ASSERT_EQ(Requests().size(), 2u);
    EXPECT_EQ(Requests()[1].kind, ChooserKind::SaveFile);
    EXPECT_EQ(Requests()[1].initialPath, Data("elsewhere/First"));
    // Save As gives up the file in hand even when it is cancelled. With the name kept, the next
    // Save would write over First.csv without asking.
    EXPECT_EQ(m_commands.m_strResultsFile, "");

    // Save asks again, and cancelled it leaves the earlier file as it was.
    EXPECT_FALSE(m_commands.OnSaveResults());
    EXPECT_EQ(Requests().size(), 3u);
    EXPECT_EQ(ReadFileBytes(Data("Results/First.csv")), first);
}

// Save waits only for the text: a file that cannot take its name is told in a box that names it
// as the failure comes, and leaves nothing behind.
TEST_F(ResultsCommandsTest, ASaveThatFailsOnItsWayToTheDiskIsToldInABox)
{
    MakeFolder(Data("Results"));
    // A folder with the chosen name stands in the way: a file cannot replace it, which gives the
    // EISDIR expected below. OnSaveResults still returns true, because the failure comes only when
    // the file takes its name; FinishSave reports it.
    MakeFolder(Data("Results/Heat.csv"));
    m_choosers.Choose({Data("Results/Heat.csv")});
    EXPECT_TRUE(m_commands.OnSaveResults());
    EXPECT_FALSE(m_commands.FinishSave());
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{FileErrorText(EISDIR) + "\n\"Results/Heat.csv\" was not "
                                                        "written: the file there before is as it was."});
    // Listing the folder afterwards shows that no partly written file was left beside the blocking
    // folder.
    std::vector<std::string> left;
    for (const auto &entry : std::filesystem::directory_iterator(Data("Results")))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"Heat.csv"});
}

TEST_F(ResultsCommandsTest, OpenStartsInResultsWhenTheLastFolderIsGone)
{
    g_OpenPath = Data("gone");
    m_choosers.Cancel();
    m_commands.OnOpenResults();
    ASSERT_EQ(Requests().size(), 1u);
    const FileChooserRequest request = Requests()[0];
    EXPECT_EQ(request.kind, ChooserKind::OpenFile);
    EXPECT_EQ(request.initialPath, Data("Results")) << "the folder, no name proposed";
    EXPECT_TRUE(request.flags & FC_FILEMUSTEXIST);
    EXPECT_EQ(request.owner, &m_page);
    EXPECT_TRUE(FileExists(Data("Results")));
    // A cancelled open leaves only the three time labels reset.
    EXPECT_EQ(m_page.labels, (std::map<int, std::string>{{1025, "---"}, {1202, "---"}, {1208, "---"}}));
    EXPECT_TRUE(m_page.calls.empty());
    EXPECT_TRUE(m_page.tabEnabled.empty());
}

TEST_F(ResultsCommandsTest, OpenReadsTheFileAndShowsIt)
{
    // The dot inside the name is deliberate: the title shown must be "Heat 3", without ".final",
    // while the file in hand keeps its full name.
    const std::string path = ResultsFile("Heat 3.final.csv");
    MakeFolder(Data("last"));
    g_OpenPath = Data("last");
    m_choosers.Choose({path});
    m_commands.OnOpenResults();

    EXPECT_EQ(Requests()[0].initialPath, Data("last"));
    EXPECT_EQ(Racers(), 1u);
    EXPECT_EQ(m_commands.m_strResultsFile, "Heat 3.final.csv");
    EXPECT_EQ(m_page.ResultsFiles().m_strResultsPath, path);
    EXPECT_EQ(g_OpenPath, Data("Results"));
    EXPECT_EQ(Stored("OpenPath"), Data("Results"));
    EXPECT_EQ(m_page.titleEdit, "Heat 3");
    EXPECT_EQ(m_commands.m_strSessionTitle, "Heat 3");
    EXPECT_EQ(m_page.labels[CResultsCommandPage::kSessionNameLabel], "Heat 3");
    EXPECT_EQ(m_page.windowTitle, "Tavrick - " + path);
    EXPECT_EQ(m_page.labels[CResultsCommandPage::kElapsedTotalLabel], "00:02:05");
    EXPECT_EQ(m_page.labels[CResultsCommandPage::kElapsedGreenLabel], "00:01:00");
    EXPECT_EQ(m_page.labels[CResultsCommandPage::kTimeRemainingLabel], "---");
    EXPECT_TRUE(m_page.tabEnabled[CResultsCommandPage::kResultsTab]);
    EXPECT_EQ(m_page.calls,
              (std::vector<std::string>{"ResizePlaceGridRows", "UpdateLapsToGo", "ResizeResultsRows"}));
    // A file opened is no qualifying view: only the file's kind is noted.
    EXPECT_EQ(m_race.m_bQualify, 0);

    // Merge sets the results pane up again instead.
    m_choosers.Choose({path});
    // Cleared so that the last call checked below can only come from the merge.
    m_page.calls.clear();
    m_commands.OnMergeResults();
    EXPECT_EQ(m_page.calls.back(), "SetupResultsPane");
    // The same file is merged into the session it was read from, so its racer must not be listed
    // twice.
    EXPECT_EQ(Racers(), 1u);
}

TEST_F(ResultsCommandsTest, NothingReplacesATimedSessionAndABoxSaysWhy)
{
    m_race.m_bTiming = 1;
    const std::uint32_t savedDemo = g_DemoMode;
    // Recover also returns None in demo mode, without a dialog. Demo mode is switched off so that
    // the timed session is the reason for the refusal.
    g_DemoMode = 0;
    CRaceEngine engine(m_race);
    CDecoderLink link(engine, MakeNullToneSink());
    // Even the answer a question would take changes nothing: there is no question.
    m_boxes.Answer(IDYES);
    EXPECT_FALSE(m_commands.OnOpenResults());
    EXPECT_FALSE(m_commands.OnMergeResults());
    m_commands.OnCloseResults();
    EXPECT_EQ(m_commands.OnFileRecover(link), CResultsFileCommands::RecoverChoice::None);
    g_DemoMode = savedDemo;
    EXPECT_TRUE(Requests().empty());
    // A cancelled Open resets three time labels; a refused one must not get that far. The check
    // for timing therefore has to come before any change to the page.
    EXPECT_TRUE(m_page.labels.empty());
    EXPECT_TRUE(m_page.calls.empty()) << "no Recovery dialog";
    EXPECT_EQ(m_page.windowTitle, "<unset>");
    EXPECT_EQ(m_boxes.Texts(), (std::vector<std::string>{
                                   "A session is being timed.  Open Results can be used after STOP.",
                                   "A session is being timed.  Merge Results can be used after STOP.",
                                   "A session is being timed.  Close can be used after STOP.",
                                   "A session is being timed.  Recover can be used after STOP."}));
}

TEST_F(ResultsCommandsTest, CloseDropsTheSessionAndTheFileInHand)
{
    m_choosers.Choose({ResultsFile("Heat.csv")});
    m_commands.OnOpenResults();
    TxAssignment saved;
    saved.m_txId = 555;
    // Closing must bring this saved list back as the assignments in use, just as the saved class
    // name becomes the current one.
    m_race.m_savedAssignments = {saved};
    m_race.m_strSavedClass = "Saved";
    m_page.calls.clear();

    m_commands.OnCloseResults();
    EXPECT_EQ(m_page.windowTitle, "Tavrick");
    EXPECT_EQ(Racers(), 0u);
    ASSERT_EQ(m_race.m_assignments.size(), 1u);
    EXPECT_EQ(m_race.m_assignments[0].m_txId, 555);
    EXPECT_EQ(m_race.m_strClass, "Saved");
    EXPECT_EQ(m_page.calls,
              (std::vector<std::string>{"ClearPlaceGrid", "SetupCrossingPanes", "SetupResultsPane"}));
    EXPECT_EQ(m_page.labels[CResultsCommandPage::kLapsLabel], "0");
    EXPECT_EQ(m_page.labels[CResultsCommandPage::kSessionNameLabel], "");
    EXPECT_EQ(m_commands.m_strResultsFile, "");
    EXPECT_EQ(m_commands.m_strSessionTitle, "");
    // Opening the file had enabled this tab, so false here comes from Close and not from the map's
    // default for a missing entry.
    EXPECT_FALSE(m_page.tabEnabled[CResultsCommandPage::kResultsTab]);
    EXPECT_EQ(m_page.selectedTab, CResultsCommandPage::kAllCrossingsTab);
    // Only the name in hand is dropped. The path last read stays in the files object, so it must
    // not be taken as a sign that a file is open.
    EXPECT_EQ(m_page.ResultsFiles().m_strResultsPath, Data("Results/Heat.csv"));

    // The next Save asks.
    m_commands.OnSaveResults();
    // One request was the Open above, the other is this Save, which has no file in hand to write
    // to.
    EXPECT_EQ(Requests().size(), 2u);
}

TEST_F(ResultsCommandsTest, RecoverReadsTheRecoveryFileWhateverItsLetterCase)
{
    WriteFileBytes(Data("RECOVERY.CSV"), kResultsText);
    m_commands.m_strResultsFile = "Before.csv";
    EXPECT_TRUE(m_commands.ReloadRecoveryFile());
    EXPECT_EQ(Racers(), 1u);
    EXPECT_EQ(m_page.ResultsFiles().m_strResultsPath, Data("RECOVERY.CSV"));
    // The file in hand stays the one named before.
    EXPECT_EQ(m_commands.m_strResultsFile, "Before.csv");
    // The label follows the file in hand, "Before.csv" without its extension, and not the "Heat 3"
    // in the recovery text.
    EXPECT_EQ(m_page.labels[CResultsCommandPage::kSessionNameLabel], "Before");
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(ResultsCommandsTest, RecoverFetchesFromTheDecoderOrLeavesTheFileToTheSession)
{
    WriteFileBytes(Data("Recovery.CSV"), kResultsText);
    CRaceEngine engine(m_race);
    CDecoderLink link(engine, MakeNullToneSink());
    // The mode is global and is put back only on the last line, so the checks here are EXPECTs: an
    // ASSERT that failed would return early and leave it changed for later tests.
    const std::uint32_t savedDemo = g_DemoMode;

    using Choice = CResultsFileCommands::RecoverChoice;
    g_DemoMode = 1;
    m_page.recoveryAnswer = 1;
    EXPECT_EQ(m_commands.OnFileRecover(link), Choice::None);
    EXPECT_TRUE(m_page.calls.empty()) << "demo mode never shows the dialog";
    g_DemoMode = 0;

    m_page.recoveryAnswer = CResultsCommandPage::kRecoveryCancelled;
    EXPECT_EQ(m_commands.OnFileRecover(link), Choice::None);
    EXPECT_EQ(m_page.calls, std::vector<std::string>{"RunRecoveryDialog"});
    EXPECT_EQ(engine.m_bRecovering.load(), 0);

    // A number entered on a ZARN decoder: its stored crossings are fetched.
    m_page.calls.clear();
    m_page.recoveryAnswer = 1;
    link.m_decoderType = DecoderZarn;
    // A leftover number that is not 0, so that the 0 expected after the fetch starts shows a real
    // reset.
    m_race.m_recoverToSeq = 1500;
    EXPECT_EQ(m_commands.OnFileRecover(link), Choice::FromDecoder);
    EXPECT_EQ(m_page.calls, (std::vector<std::string>{"RunRecoveryDialog",
                                                      "ShowTransponderCheck(reset)",
                                                      "UpdateFtpControls"}));
    EXPECT_EQ(m_race.m_recoverToSeq.load(), 0u);
    EXPECT_EQ(engine.m_bRecovering.load(), 1);
    EXPECT_EQ(Racers(), 0u);

    // The most recent session: left to the session's commands to rebuild from the file.
    m_page.calls.clear();
    // The fetch above left its marks on the engine and the race. They are cleared so that the
    // values checked next come from this choice alone, and because Recover is refused while a
    // session is being timed.
    engine.m_bRecovering = 0;
    engine.m_bRecoveryPromptPending = 0;
    m_race.m_bTiming = 0;
    m_page.recoveryAnswer = 0;
    EXPECT_EQ(m_commands.OnFileRecover(link), Choice::FromFile);
    EXPECT_EQ(engine.m_bRecoveryPromptPending.load(), 1);
    EXPECT_EQ(engine.m_bRecovering.load(), 0);
    // Only the dialog ran: for this choice the command sets the pending mark and returns, and does
    // not touch the page.
    EXPECT_EQ(m_page.calls, std::vector<std::string>{"RunRecoveryDialog"});
    g_DemoMode = savedDemo;
}

TEST_F(ResultsCommandsTest, AFileThatCannotBeReadLeavesThePageAsItWas)
{
    // ReadResultsFile opens no chooser: it takes its file from m_strResultsPath, which is why the
    // path is set by hand.
    m_page.ResultsFiles().m_strResultsPath = Data("missing.csv");
    EXPECT_FALSE(m_commands.ReadResultsFile(false));
    EXPECT_EQ(m_boxes.Texts().size(), 1u);
    EXPECT_TRUE(m_page.calls.empty());
    EXPECT_EQ(m_page.windowTitle, "<unset>");
}

} // namespace
