// The main window's menu with the demo decoder: where its commands go by the tab shown, the
// upload folder's clearing, the About box, and one session run from START to its exports and
// printout, each file read back.

#include "tests/ui/timingfixture.h"

#include "core/resultsfilecommands.h"
#include "platform/qt/printjob.h"
#include "print/dlgprintnotes.h"
#include "print/pdfprinter.h"
#include "print/resultsprinter.h"
#include "tests/print/pdffile.h"
#include "ui/main/dlgabout.h"
#include "widgets/commandtable.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QMenuBar>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

namespace {

using namespace std::chrono_literals;

constexpr std::int32_t kFirstDemoTx = 1001;
constexpr int kRacers = 4;
// Transponders 1001 to 1010 are given names below, though the session waits for just kRacers of
// them.
constexpr int kDemoTransponders = 10;

class MainMenu : public TimingPageFixture
{
protected:
    MainMenu() { Open(); }
    // A test that ends while timing runs, after a failed assertion for instance, has its session
    // stopped here and m_raceLaps put back to 0.
    ~MainMenu() override
    {
        CRaceData &race = Race();
        race.SetFlagState(FlagState::Stopped);
        race.m_raceLaps = 0;
    }

    // The menu item chosen as the operator chooses it; what it posts to a page is handled.
    void Choose(int id)
    {
        QAction *action = window->MenuCommands().Action(id);
        // A failed ASSERT leaves this helper only, not the test that called it, but the failure is
        // recorded with the command's id.
        ASSERT_NE(action, nullptr) << id;
        action->trigger();
        PumpFor(30ms);
    }

    std::size_t Racers()
    {
        CRaceData &race = Race();
        std::lock_guard lock(race.Mutex());
        return race.m_racers.GetCount();
    }

};

} // namespace

TEST_F(MainMenu, CloseActsOnlyOnTheTimingTabAndOpenBringsTheTimingTabForward)
{
    {
        // One racer put in by hand is enough to see whether Close clears the standings, without
        // running a session.
        CRaceData &race = Race();
        std::lock_guard lock(race.Mutex());
        RacerRecord racer;
        racer.m_txId = 7;
        race.m_racers.AddTail(racer);
    }
    for (int tab : {0, 1}) {
        window->Tabs()->SelectTab(tab);
        Choose(ID_FILE_CLOSE_RESULTS);
        EXPECT_EQ(Racers(), 1u) << "tab " << tab;
        EXPECT_EQ(window->Tabs()->GetCurSel(), tab);
    }
    // The same racer is still there after tabs 0 and 1, so the count dropping to 0 comes from this
    // one choice.
    window->Tabs()->SelectTab(2);
    Choose(ID_FILE_CLOSE_RESULTS);
    EXPECT_EQ(Racers(), 0u);

    // Starts from another tab, so that ending on tab 2 shows the command moved there before asking
    // for a file.
    window->Tabs()->SelectTab(1);
    Choose(ID_FILE_OPEN_RESULTS);
    EXPECT_EQ(window->Tabs()->GetCurSel(), 2);
    ASSERT_EQ(m_choosers.Requests().size(), 1u);
    EXPECT_EQ(m_choosers.Requests()[0].kind, ChooserKind::OpenFile);
}

TEST_F(MainMenu, TheMenuHasItsPopupsInOrder)
{
    QStringList popups;
    for (QAction *action : window->MenuBar()->actions())
        popups << action->text();
    EXPECT_EQ(popups, (QStringList{"&File", "&Options", "&Export", "&Help"}));
    // The list of actions includes separators, so they count in the 14 and in the indexes below.
    const QList<QAction *> file = window->MenuBar()->actions()[0]->menu()->actions();
    ASSERT_EQ(file.size(), 14);
    EXPECT_EQ(file[0]->text(), "&Open Results");
    EXPECT_TRUE(file[3]->isSeparator());
    EXPECT_EQ(file[9]->text(), "Clear Upload Directory");
    EXPECT_EQ(file[13]->text(), "E&xit");
    const QList<QAction *> exports = window->MenuBar()->actions()[2]->menu()->actions();
    ASSERT_EQ(exports.size(), 3);
    EXPECT_EQ(exports[0]->text(), "&HTML");
    // The middle entry opens a submenu, whose own actions are counted.
    EXPECT_EQ(exports[1]->menu()->actions().size(), 6);
    EXPECT_EQ(exports[2]->text(), "XML");
}

// A menu opened with Alt+F and closed with one Escape leaves the keyboard with the menu bar:
// the race director's flags act from there as from the page, and on the Setup page they do not.
TEST_F(MainMenu, TheFlagKeysActAfterAMenuClosedWithEscape)
{
    // Timing is started from the timing tab, because F7 can show whether it acts only on a session
    // that is running.
    window->Tabs()->SelectTab(2);
    window->activateWindow();
    Pump();
    Key(Qt::Key_F2);
    ASSERT_EQ(Race().m_bTiming.load(), 1);
    // Gives back the widget that holds the keyboard once the menu is gone. EXPECT stands here in
    // place of ASSERT, which needs a function returning void; hence the null check before the
    // Escape.
    const auto menuClosedWithEscape = [this] {
        QTest::keyClick(window.get(), Qt::Key_F, Qt::AltModifier);
        Pump();
        QWidget *menu = QApplication::activePopupWidget();
        EXPECT_NE(menu, nullptr) << "Alt+F opens the File menu";
        if (menu)
            QTest::keyClick(menu, Qt::Key_Escape);
        Pump();
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        return QApplication::focusWidget();
    };
    window->Tabs()->SelectTab(0);
    Pump();
    QWidget *keyboard = menuClosedWithEscape();
    ASSERT_NE(keyboard, nullptr);
    // Sent to the widget with the focus and not to the window, so the key takes the path a real
    // key press would.
    QTest::keyClick(keyboard, Qt::Key_F7);
    Pump();
    EXPECT_EQ(Race().m_bTiming.load(), 1) << "F7 on the Setup page";
    // A second Escape, so the round on the timing tab does not start from the state the first menu
    // left.
    QTest::keyClick(keyboard, Qt::Key_Escape);

    window->Tabs()->SelectTab(2);
    Pump();
    keyboard = menuClosedWithEscape();
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(keyboard, window->MenuBar()) << "the menu bar keeps the keyboard";
    QTest::keyClick(keyboard, Qt::Key_F7);
    Pump();
    EXPECT_EQ(Race().m_bTiming.load(), 0) << "F7 from the menu bar";
}

TEST_F(MainMenu, ClearUploadDirectoryRemovesOnlyTheXmlFiles)
{
    const std::string folder = g_WorkingDir + "/UploadXML";
    MakeFolder(folder);
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before the command runs.
    std::ofstream(folder + "/race 1.xml") << "<RACEDATA/>";
    std::ofstream(folder + "/notes.txt") << "kept";
    Choose(ID_FILE_CLEAR_UPLOAD_DIRECTORY);
    EXPECT_FALSE(std::filesystem::exists(folder + "/race 1.xml"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/notes.txt"));
    // The folder is cleared without any message box.
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(MainMenu, TheAboutBoxMarksDemoMode)
{
    ASSERT_EQ(g_DemoMode, 1u);
    QString version;
    // Set up before the command is chosen, as the modal box keeps Choose() from returning until
    // something closes it. The label is found by its object name, "id" followed by its number.
    ModalDialogAnswer answer([&version](QDialog &dialog) {
        if (auto *label = dialog.findChild<QLabel *>(QStringLiteral("id%1").arg(CDlgAbout::kVersionLabel)))
            version = label->text();
        dialog.accept();
    });
    Choose(ID_HELP_ABOUT);
    EXPECT_TRUE(answer.Answered());
    EXPECT_TRUE(version.startsWith("Version: ")) << version.toStdString();
    EXPECT_TRUE(version.endsWith("D")) << version.toStdString();
    // Without demo mode the text must lack the trailing D, so the mark depends on the argument and
    // is not part of the version.
    EXPECT_FALSE(QString::fromStdString(CDlgAbout::VersionText(false)).endsWith("D"));
}

TEST_F(MainMenu, ASessionFromStartToItsExportsAndPrintout)
{
    {
        CRaceData &race = Race();
        std::lock_guard lock(race.Mutex());
        // The demo decoder's transponders, whichever of them this session's walk brings.
        for (std::int32_t tx = kFirstDemoTx; tx < kFirstDemoTx + kDemoTransponders; ++tx) {
            // Car numbers run from 1 for 1001 to 10 for 1010. The last names all begin with
            // "Driver", which the check of the leader relies on.
            TxAssignment assignment;
            assignment.m_txId = tx;
            assignment.m_carNo = std::to_string(tx - kFirstDemoTx + 1);
            assignment.m_firstName = "Demo";
            assignment.m_lastName = "Driver" + std::to_string(tx);
            race.m_savedAssignments.push_back(assignment);
        }
        // With the minimums at 0, no lap time, hit count or power of the demo decoder can fall
        // below them.
        race.m_minLapSeconds = 0;
        race.m_minHits = 0;
        race.m_minPower = 0;
    }
    QTest::mouseClick(page->Button(SessionCommand::Start), Qt::LeftButton);
    ASSERT_TRUE(WaitForRacers(kRacers));
    QTest::mouseClick(page->Button(SessionCommand::Finish), Qt::LeftButton);
    PumpFor(50ms);
    const std::string results = g_WorkingDir + "/final heat.csv";
    // The answer is queued before STOP is pressed, since the save chooser is asked for during the
    // click.
    m_choosers.Choose({results});
    QTest::mouseClick(page->Button(SessionCommand::Stop), Qt::LeftButton);
    ASSERT_TRUE(std::filesystem::exists(results));
    EXPECT_EQ(Race().m_bTiming, 0);
    std::string leader;
    {
        CRaceData &race = Race();
        std::lock_guard lock(race.Mutex());
        ASSERT_FALSE(race.m_racers.IsEmpty());
        // Copied under the lock and used after it; the exports and the printout are all searched
        // for this name.
        leader = race.m_racers[0].m_lastName;
    }
    // An empty name would be found in any text, so the searches below mean something only once the
    // prefix has been checked.
    ASSERT_EQ(leader.rfind("Driver", 0), 0u) << leader;

    const std::string place = g_WorkingDir + "/place.csv";
    m_choosers.Choose({place});
    Choose(ID_EXPORT_CSV_PLACE);
    const std::string placeText = ReadFileBytes(place);
    EXPECT_NE(placeText.find(leader), std::string::npos) << placeText;
    EXPECT_NE(placeText.find("\r\n"), std::string::npos);

    const std::string xml = g_WorkingDir + "/final heat.xml";
    m_choosers.Choose({xml});
    Choose(ID_EXPORT_XML);
    ASSERT_TRUE(std::filesystem::exists(xml));
    // xmllint exits with 0 if the file parses. The single quotes keep the space in "final
    // heat.xml" from splitting the path in the shell.
    EXPECT_EQ(std::system(("xmllint --noout '" + xml + "'").c_str()), 0);
    EXPECT_NE(ReadFileBytes(xml).find(leader), std::string::npos);

    const std::string pdf = m_dir.File("place.pdf");
    // Sends the print to a PDF file and returns true to go ahead. The hook refers to the local
    // pdf, so the previous one is put back before this test ends.
    const auto previous = CResultsPrinter::SetPrintSetupHook([&pdf](QPrinter &printer) {
        SetUpPdfPrinter(printer, pdf);
        return true;
    });
    // Accepts the dialog that the print button opens, which would otherwise hold up the click.
    ModalDialogAnswer answer([](QDialog &dialog) { dialog.accept(); });
    QTest::mouseClick(page->Button(CDlgTiming::kPrintPlaceId), Qt::LeftButton);
    CResultsPrinter::SetPrintSetupHook(previous);
    EXPECT_TRUE(answer.Answered());
    // The PDF can be read only when the print jobs have ended.
    WaitForPrintJobs();
    QCoreApplication::processEvents();
    const PdfFile printed = ReadPdf(pdf);
    EXPECT_NE(printed.AllText().find(leader), std::string::npos) << printed.AllText();
    EXPECT_EQ(printed.title, "Session - xxxx - Place");
}
