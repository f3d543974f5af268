// Every page, pane, floating window and dialog of the program as the operator sees it, at the
// size the main window opens with and on a 1366 x 768 laptop screen, with the system's default
// font: each visible label, button, check box, radio button, group title and grid heading shows
// its whole text, the panes filled with a named field's crossings and the official results read
// whole in every column, and no control lies over another.

#include "tests/print/pdffile.h"
#include "tests/support/layoutfaults.h"
#include "tests/support/printdialogdriver.h"
#include "tests/support/modaldriver.h"
#include "tests/ui/timingfixture.h"

#include "platform/cformat.h"
#include "platform/files.h"
#include "platform/qt/printjob.h"
#include "ui/assign/assigngrid.h"
#include "ui/assign/dlgassign.h"
#include "widgets/dialogtemplate.h"

#include "ui/dialogs/dlgassignracer.h"
#include "ui/dialogs/dlgdeleteassign.h"
#include "ui/dialogs/dlgnewassignment.h"
#include "ui/dialogs/dlgnewevent.h"
#include "ui/dialogs/dlgquickadd.h"
#include "ui/dialogs/dlgselectevent.h"
#include "links/decoderlink.h"
#include "ui/main/dialogs/dlgeventmanagement.h"
#include "ui/setup/dialogs/dlgftpxmlupload.h"
#include "ui/timing/dialogs/dlghtmlnotes.h"
#include "ui/main/dialogs/dlgstatus.h"
#include "ui/main/dialogs/dlguploadfiles.h"
#include "ui/main/dialogs/dlguploadsettings.h"
#include "reports/ftp/uploadserver.h"
#include "print/dlgprintnotes.h"
#include "ui/main/dlgabout.h"
#include "ui/setup/dialogs/dlgbackupinterval.h"
#include "ui/setup/dialogs/dlgminhits.h"
#include "ui/setup/dialogs/dlgminpower.h"
#include "ui/setup/dialogs/dlgmintime.h"
#include "ui/setup/dialogs/dlgportentry.h"
#include "ui/setup/dialogs/dlgselectport.h"
#include "ui/setup/dialogs/dlgtcpipsettings.h"
#include "ui/setup/dialogs/dlgtimedisplay.h"
#include "ui/setup/dialogs/dlgtracklength.h"
#include "ui/timing/dialogs/dlgadjustlaps.h"
#include "ui/timing/dialogs/dlglastlap.h"
#include "ui/timing/dialogs/dlgrecovery.h"
#include "ui/timing/dialogs/dlgsign.h"
#include "ui/timing/dialogs/dlgstatistics.h"
#include "ui/timing/dialogs/dlgtranspondercheck.h"
#include "ui/timing/dialogs/dlgtwotogo.h"
#include "ui/timing/dlglineup.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabBar>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

class WholeTexts : public TimingPageFixture
{
protected:
    // The window as it opens at a size it was left with, on a first start otherwise (the
    // splitter where the template puts it, the grids' columns sized anew).
    void OpenAt(const QSize &size)
    {
        WriteSettingDword(kSettingsRoot, "Miscl", "WndTop", 0);
        WriteSettingDword(kSettingsRoot, "Miscl", "WndLeft", 0);
        WriteSettingDword(kSettingsRoot, "Miscl", "WndBottom", static_cast<std::uint32_t>(size.height()));
        WriteSettingDword(kSettingsRoot, "Miscl", "WndRight", static_cast<std::uint32_t>(size.width()));
        WriteSettingDword(kSettingsRoot, "Miscl", "Maximized", 0);
        Open();
        PumpFor(std::chrono::milliseconds(20));
        ASSERT_EQ(window->size(), size);
    }

    // Every fault of the window, with what was looked at.
    static void Look(const QWidget &shown, const std::string &what,
                     const std::vector<const QWidget *> &mayScroll = {})
    {
        PumpFor(std::chrono::milliseconds(20));
        for (const std::string &fault : LayoutFaults(shown, mayScroll))
            ADD_FAILURE() << what << ": " << fault;
    }

    // Every page and pane at the size, the window opening at it.
    void LookAtEveryPage(const QSize &size);

    // A tab chosen as the operator chooses it, with a click on it.
    static void ClickTab(CColorTabCtrl &tabs, int index)
    {
        QTabBar *bar = tabs.TabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        Pump();
        ASSERT_EQ(tabs.GetCurSel(), index);
    }

    static std::string At(const QSize &size)
    {
        return " at " + std::to_string(size.width()) + "x" + std::to_string(size.height());
    }

    // The demo decoder's racers named as an assignment list names them, each with a misc text
    // of the length a class and a group take: the panes' columns get their real texts.
    void NameTheDemoRacers()
    {
        static const char *const kNames[][3] = {
            {"Castellanos", "Jonathan", "Senior Expert|Class A"}, {"Jablonski", "Krzysztof", "Open Unlimited"},
            {"Fitzgerald", "Patrick", "Veteran 40+|B"},           {"Ivanova", "Ekaterina", "Junior Novice"},
            {"Hoffmann", "Wolfgang", "Senior Expert|Class C"},
        };
        CRaceData &race = Race();
        std::lock_guard lock(race.Mutex());
        for (int i = 0; i < 10; ++i) {
            TxAssignment assignment;
            assignment.m_txId = 1001 + i;
            assignment.m_carNo = std::to_string(100 + i);
            assignment.m_lastName = kNames[i % 5][0];
            assignment.m_firstName = kNames[i % 5][1];
            assignment.m_misc = kNames[i % 5][2];
            race.m_savedAssignments.push_back(assignment);
        }
        race.m_strSavedClass = "Expert Final";
    }

    // A race with the demo decoder, stopped, and the panes looked at with their real texts:
    // the official results read whole in every column.
    void LookAtTheStoppedRace(const QSize &size, const std::vector<const QWidget *> &mayScroll)
    {
        Key(Qt::Key_F2);
        WaitForRacers(10);
        Key(Qt::Key_F7);
        const char *const panes[] = {"All", "Single", "Results"};
        for (int tab = 0; tab < 3; ++tab) {
            ClickTab(page->PaneTabs(), tab);
            Look(*window, std::string("Timing page, race stopped, pane ") + panes[tab] + At(size), mayScroll);
        }
        for (const std::string &fault : GridCellFaults(*page->ResultsPane().Grid()))
            ADD_FAILURE() << "results of the race stopped" << At(size) << ": " << fault;
    }

    const QSize m_opening = QSize(1101, 725);

    // The demo decoder's racers as a meeting's list "MEET" names them, the first with a long
    // name and misc text.
    static void WriteMeetingList()
    {
        MakeFolder(g_WorkingDir + "/Assign");
        std::string list;
        for (int i = 0; i < 10; ++i)
            list += FormatC("%d,%d,%s,%s,%s,,\r\n", 1001 + i, 100 + i, i == 0 ? "Takahashi-Whitfield" : "Lee",
                            i == 0 ? "Ken" : "Ann", i == 0 ? "Senior Expert|Class A" : "Open");
        WriteFileBytes(g_WorkingDir + "/Assign/MEET.CSV", list);
    }
    // The meeting's list chosen on the Assign page and its race started on the Timing page,
    // with every racer in the standings and the crossings shown.
    void RaceTheMeeting()
    {
        ClickTab(*window->Tabs(), 1);
        QListWidget &lists = *window->AssignPage()->AssignList();
        ASSERT_EQ(lists.count(), 1);
        lists.setCurrentRow(0);
        Pump();
        ClickTab(*window->Tabs(), 2);
        Key(Qt::Key_F2);
        ASSERT_TRUE(WaitForRacers(10));
        PumpUntilPassingsShown();
    }
};

} // namespace

void WholeTexts::LookAtEveryPage(const QSize &size)
{
    OpenAt(size);
    // On the narrower screens the panes share the page with the whole place grid: their last
    // columns are reached with the scroll bar (where the place grid has no room to spare, which
    // ThePlaceGridAndTheCrossingsShareThePageByWhatTheirColumnsNeed sees to).
    std::vector<const QWidget *> mayScroll;
    if (size.width() <= 1366)
        mayScroll = {page->AllPane().Grid(), page->SinglePane().Grid(), page->ResultsPane().Grid()};
    const char *const pages[] = {"Setup", "Assign", "Timing"};
    for (int tab = 0; tab < 3; ++tab) {
        ClickTab(*window->Tabs(), tab);
        Look(*window, std::string(pages[tab]) + " page" + At(size), mayScroll);
    }
    // A qualifying session stopped: the panes, the results among them, then the race view and
    // a race.
    NameTheDemoRacers();
    Key(Qt::Key_F2);
    WaitForRacers(3);
    page->Button(1107)->click();
    Key(Qt::Key_F7);
    const char *const panes[] = {"All", "Single", "Results"};
    for (int tab = 0; tab < 3; ++tab) {
        ClickTab(page->PaneTabs(), tab);
        Look(*window, std::string("Timing page, qualifying, pane ") + panes[tab] + At(size), mayScroll);
    }
    page->Button(1107)->click();
    Look(*window, "Timing page, back to the race view" + At(size), mayScroll);
    LookAtTheStoppedRace(size, mayScroll);
}

TEST_F(WholeTexts, EveryPageAndPaneAtTheSizeTheWindowOpensWith)
{
    LookAtEveryPage(m_opening);
}

TEST_F(WholeTexts, EveryPageAndPaneOnALaptopScreen)
{
    LookAtEveryPage(QSize(1366, 768));
}

// Widths a desk's store keeps from a day of other sessions (or another font), narrower than the
// texts: the panes still show their headings whole and the official results read whole.
TEST_F(WholeTexts, NarrowStoredWidthsCutNoHeadingOrResult)
{
    for (const char *pane : {"TRaceAllGrid", "TRaceResultsGrid"}) {
        const int columns = std::string(pane) == "TRaceAllGrid" ? 9 : 5;
        WriteSettingDword(kSettingsRoot, pane, "NCols", static_cast<std::uint32_t>(columns));
        for (int col = 0; col < columns; ++col)
            WriteSettingDword(kSettingsRoot, pane, "Col" + std::to_string(col), 24);
    }
    OpenAt(QSize(1366, 768));
    NameTheDemoRacers();
    ClickTab(*window->Tabs(), 2);
    // The crossings share the laptop's page with the whole place grid, as on a first start.
    LookAtTheStoppedRace(QSize(1366, 768), {page->AllPane().Grid(), page->SinglePane().Grid()});
}

TEST_F(WholeTexts, EveryFloatingWindow)
{
    OpenAt(m_opening);
    Key(Qt::Key_F2);
    WaitForRacers(3);
    Key(Qt::Key_F3);
    page->ShowLineupWindow(true);
    ASSERT_NE(page->LineupWindow(), nullptr);
    Look(*page->LineupWindow(), "line-up window");
    page->LastLapWindow()->show();
    Look(*page->LastLapWindow(), "last lap window");
    page->TwoToGoWindow()->show();
    Look(*page->TwoToGoWindow(), "two to go window");
    QTest::keyClick(page->Places().Grid(), Qt::Key_D, Qt::ControlModifier);
    ASSERT_NE(page->StatisticsWindow(), nullptr);
    Look(*page->StatisticsWindow(), "statistics window");
    page->OnIdCheck();
    ASSERT_NE(page->TransponderCheckWindow(), nullptr);
    Look(*page->TransponderCheckWindow(), "transponder check window");
    CDlgSign sign(Sign(), Race());
    sign.show();
    Look(sign, "sign window");
    CDlgStatus status;
    status.show();
    Look(status, "upload status window");
}

TEST_F(WholeTexts, EveryDialog)
{
    OpenAt(m_opening);
    CRaceData &race = Race();
    CDecoderLink &link = Link();
    CUploadServer server;
    const std::vector<std::pair<const char *, std::function<std::unique_ptr<QDialog>()>>> dialogs = {
        {"Adjust Laps", [&race] { return std::make_unique<CDlgAdjustLaps>(race); }},
        {"Port Entry", [] { return std::make_unique<CDlgPortEntry>(); }},
        {"Select Port", [] { return std::make_unique<CDlgSelectPort>(); }},
        {"Recovery", [&race, &link] { return std::make_unique<CDlgRecovery>(link, race); }},
        {"About", [] { return std::make_unique<CDlgAbout>(); }},
        {"Min Lap Time", [] { return std::make_unique<CDlgMinTime>(); }},
        {"Min Hits", [] { return std::make_unique<CDlgMinHits>(); }},
        {"Min Power", [] { return std::make_unique<CDlgMinPower>(); }},
        {"Backup Interval", [] { return std::make_unique<CDlgBackupInterval>(); }},
        {"TCP/IP Settings", [] { return std::make_unique<CDlgTcpIpSettings>(); }},
        {"Time Display", [] { return std::make_unique<CDlgTimeDisplay>(); }},
        {"Track Length", [&race] { return std::make_unique<CDlgTrackLength>(race); }},
        {"Assign", [&race] { return std::make_unique<CDlgAssignRacer>(race); }},
        {"Delete Assignments", [] { return std::make_unique<CDlgDeleteAssign>(); }},
        {"New Assignment", [&race] { return std::make_unique<CDlgNewAssignment>(race); }},
        {"New Event", [] { return std::make_unique<CDlgNewEvent>(); }},
        {"Manual Racer Quick Add", [&race] { return std::make_unique<CDlgQuickAdd>(race); }},
        {"Select Event", [] { return std::make_unique<CDlgSelectEvent>(); }},
        {"FTP Settings", [this] { return std::make_unique<CDlgFtpXmlUpload>(page->FtpFeed()); }},
        {"HTML Notes", [&race] { return std::make_unique<CDlgHtmlNotes>(race); }},
        {"Upload Results", [] { return std::make_unique<CDlgUploadFiles>(nullptr); }},
        {"Upload Settings", [] { return std::make_unique<CDlgUploadSettings>(); }},
        {"Event Management", [&server] { return std::make_unique<CDlgEventManagement>(server, nullptr); }},
        {"Print Notes", [&race] { return std::make_unique<CDlgPrintNotes>(race); }},
    };
    for (const auto &[name, make] : dialogs) {
        std::unique_ptr<QDialog> dialog = make();
        dialog->show();
        Look(*dialog, std::string(name) + " dialog");
        dialog->reject();
    }
}

// At the size the window opens with, on a first start (no widths stored): a meeting's long
// names and misc texts, the time of day beside each crossing's index and a note after a lap
// adjustment are shown whole in the place grid (the note scrolled to), the crossings' Index
// and Name columns and the Assign page's list, however empty each grid was when its columns
// were first sized.
TEST_F(WholeTexts, TheGridsShowAMeetingsTextsWholeAtTheOpeningSize)
{
    WriteSettingDword(kSettingsRoot, "Miscl", "ShowTOD", 1);
    WriteMeetingList();
    OpenAt(m_opening);

    // The list chosen on the Assign page, its texts read whole.
    ClickTab(*window->Tabs(), 1);
    QListWidget &lists = *window->AssignPage()->AssignList();
    ASSERT_EQ(lists.count(), 1);
    lists.setCurrentRow(0);
    Pump();
    ASSERT_EQ(window->AssignPage()->Grid()->GetRowCount(), 11);
    Look(*window, "Assign page with the meeting's list" + At(m_opening));
    for (const std::string &fault : GridCellFaults(*window->AssignPage()->Grid()))
        ADD_FAILURE() << "Assign page" << At(m_opening) << ": " << fault;

    // The race of that list, and a note after the leader's adjustment.
    ClickTab(*window->Tabs(), 2);
    Key(Qt::Key_F2);
    ASSERT_TRUE(WaitForRacers(10));
    PumpUntilPassingsShown();
    CGridCtrl &places = *page->Places().Grid();
    places.SetSelectedRange(CellRange(1, 0, 1, places.GetColumnCount() - 1));
    page->Places().SetSelection(CellRange(1, 0, 1, places.GetColumnCount() - 1));
    WhenModal<CDlgAdjustLaps>([](CDlgAdjustLaps &dialog) {
        dialog.m_editNote->setPlainText(QStringLiteral("Jumped the start, black flag"));
        dialog.accept();
    });
    page->OnNotes();
    Pump();
    // The note is scrolled to: its room is no one else's.
    Look(*window, "Timing page with the meeting's race" + At(m_opening),
         {page->AllPane().Grid(), page->SinglePane().Grid(), page->ResultsPane().Grid(), &places});
    for (const std::string &fault : GridCellFaults(places))
        ADD_FAILURE() << "place grid" << At(m_opening) << ": " << fault;
    const std::string index = page->AllPane().Grid()->GetItemText(1, 0).toStdString();
    ASSERT_NE(index.find(':'), std::string::npos) << "the time of day is shown: " << index;
    // The pane scrolls sideways to the columns after these two.
    for (const std::string &fault : GridCellFaults(*page->AllPane().Grid()))
        if (fault.find(", column 0 ") != std::string::npos || fault.find(", column 2 ") != std::string::npos)
            ADD_FAILURE() << "crossings' Index or Name" << At(m_opening) << ": " << fault;
}

// One long note on a racer of one session (a lap taken for a jump start): the place grid's
// Adjust column shows it whole for that session, the grid scrolling sideways to it, but takes
// no room from the crossings beside it, which keep what tells a crossing apart (its index,
// car, name and transponder) in view; the note's width is neither kept for the next session
// nor, stored, for the next start.
TEST_F(WholeTexts, ALongNoteTakesNoRoomFromTheCrossingsNorFromTheNextSession)
{
    WriteMeetingList();
    OpenAt(m_opening);
    ASSERT_NO_FATAL_FAILURE(RaceTheMeeting());
    // The standings fitted to every racer's texts first: the room the names take is not the
    // note's.
    page->ResizePlaceGridRows();
    Pump();
    CGridCtrl *places = page->Places().Grid();
    const int adjust = places->GetColumnWidth(8);
    const int panes = page->PaneTabs().width();
    const auto crossingsTold = [this](const std::string &when) {
        const CGridCtrl &crossings = *page->AllPane().Grid();
        int identity = 0;
        for (int col = 0; col <= 3; ++col)
            identity += crossings.GetColumnWidth(col);
        EXPECT_GE(crossings.viewport()->width(), identity) << when;
    };
    crossingsTold("before the note");
    places->SetSelectedRange(CellRange(1, 0, 1, places->GetColumnCount() - 1));
    page->Places().SetSelection(CellRange(1, 0, 1, places->GetColumnCount() - 1));
    WhenModal<CDlgAdjustLaps>([](CDlgAdjustLaps &dialog) {
        dialog.m_spinAdjust->setValue(-1);
        dialog.m_editNote->setPlainText(QStringLiteral("Jump start penalty one lap"));
        dialog.accept();
    });
    page->OnNotes();
    Pump();
    EXPECT_GT(places->GetColumnWidth(8), adjust) << "the note has its room in its column";
    for (const std::string &fault : GridCellFaults(*places))
        ADD_FAILURE() << "place grid with the note: " << fault;
    EXPECT_GE(page->PaneTabs().width(), panes) << "the note takes nothing from the crossings";
    crossingsTold("with the note");

    // STOP keeps the column's own width; the next session and the next start give it back.
    Key(Qt::Key_F7);
    EXPECT_EQ(StoredNumber("TRacePlaceGrid", "Col8"), adjust);
    Key(Qt::Key_F2);
    ASSERT_TRUE(WaitForRacers(10));
    PumpUntilPassingsShown();
    EXPECT_EQ(places->GetColumnWidth(8), adjust) << "the next session";
    crossingsTold("the next session");
    Key(Qt::Key_F7);
    window->close();
    window.reset();
    OpenAt(m_opening);
    EXPECT_EQ(StoredNumber("TRacePlaceGrid", "Col8"), adjust);
    ASSERT_NO_FATAL_FAILURE(RaceTheMeeting());
    EXPECT_EQ(page->Places().Grid()->GetColumnWidth(8), adjust) << "after a restart";
    crossingsTold("after a restart");
}

// The Assign page keeps the widths of the first list it showed: a later list with longer misc
// texts, after a restart, shows them whole, the room taken from the columns that have it to
// spare, and the grid still shows every column.
TEST_F(WholeTexts, ALaterListsLongerTextsShowWholeOnTheAssignPage)
{
    MakeFolder(g_WorkingDir + "/Assign");
    WriteFileBytes(g_WorkingDir + "/Assign/SHORT.CSV", "1001,7,Lee,Ann,Open,,\r\n1002,8,Roe,Bo,Open,,\r\n");
    WriteFileBytes(g_WorkingDir + "/Assign/TEAMS.CSV",
                   "1001,7,Okafor-Lindqvist,Chidi,Kawasaki ZX-6R Team Blue,,\r\n"
                   "1002,12,Papadopoulos,Alexandros,Suzuki GSX-R600 Club Entry,,\r\n");
    for (const int list : {0, 1}) {
        OpenAt(m_opening);
        ClickTab(*window->Tabs(), 1);
        QListWidget &lists = *window->AssignPage()->AssignList();
        ASSERT_EQ(lists.count(), 2);
        lists.setCurrentRow(list);
        Pump();
        Look(*window, "Assign page with list " + lists.item(list)->text().toStdString() + At(m_opening));
        for (const std::string &fault : GridCellFaults(*window->AssignPage()->Grid()))
            ADD_FAILURE() << "Assign page" << At(m_opening) << ": " << fault;
        ClickTab(*window->Tabs(), 2);
        window->close();
        window.reset();
    }
}

// Qualify View at the opening size: each racer's name shows whole from the crossing that brings
// him into the qualifying order, not only those that were in it when the columns were sized.
TEST_F(WholeTexts, TheQualifyingOrderShowsEveryNameWhole)
{
    WriteMeetingList();
    OpenAt(m_opening);
    ClickTab(*window->Tabs(), 1);
    window->AssignPage()->AssignList()->setCurrentRow(0);
    Pump();
    ClickTab(*window->Tabs(), 2);
    page->Button(1107)->click();
    ASSERT_EQ(Race().m_bQualify, 1);
    Key(Qt::Key_F2);
    ASSERT_TRUE(WaitForRacers(2));
    PumpUntilPassingsShown();
    CGridCtrl &places = *page->Places().Grid();
    ASSERT_NE(places.GetItemText(1, 2), QString()) << "a racer in the qualifying order";
    for (const std::string &fault : GridCellFaults(places))
        ADD_FAILURE() << "qualifying order" << At(m_opening) << ": " << fault;
}

// The window opens again at the size it was left with, its grids' widths and the splitter as
// the last meeting left them: the place grid, whose columns hold the long name, is given the
// room for them again and shows them whole beside the panes, for a new race as for the
// meeting's results file opened.
TEST_F(WholeTexts, TheWidthsOfTheLastMeetingStillGiveThePlaceGridItsRoom)
{
    WriteMeetingList();
    OpenAt(m_opening);
    ASSERT_NO_FATAL_FAILURE(RaceTheMeeting());
    const std::string results = g_WorkingDir + "/Results/meet.csv";
    m_choosers.Choose({results});
    Key(Qt::Key_F7);
    ASSERT_TRUE(FileExists(results));

    for (const bool race : {false, true}) {
        window->close();
        window.reset();
        OpenAt(m_opening);
        const std::string what = race ? " with a new race" : " with the results file opened";
        if (race) {
            ASSERT_NO_FATAL_FAILURE(RaceTheMeeting());
        } else {
            m_choosers.Choose({results});
            page->ResultsCommands().OnOpenResults();
            Pump();
        }
        Look(*window, "Timing page" + what + At(m_opening),
             {page->AllPane().Grid(), page->SinglePane().Grid(), page->ResultsPane().Grid()});
        for (const std::string &fault : GridCellFaults(*page->Places().Grid()))
            ADD_FAILURE() << "place grid" << what << At(m_opening) << ": " << fault;
    }
}

namespace {

// A results file of a field with long names and accents (Latin-1, as the files carry them),
// transponders from 1201, the leader first, five laps each.
std::string LongNamesResults(int racers)
{
    static const char *const kFirst[] = {"Zoë-Françoise", "Jürgen", "Anastasia", "Ægir", "Björn",
                                         "Ñuño", "Øystein", "Célestine", "Ladislao", "Joaquín"};
    static const char *const kLast[] = {"Rennfahrer-Ångström", "Müller-Lüdenscheidt", "Vandenberghe-Moreau",
                                        "Þórðarson", "Åkerlund-Sørensen", "García-Peñalosa", "Østergaard",
                                        "Lefèvre-Dubois", "Kowalski", "Ibáñez de la Fuente"};
    const auto latin1 = [](const std::string &utf8) { return QString::fromUtf8(utf8).toLatin1().toStdString(); };
    std::string text = "DECODER_TYPE,ZARN\r\nClass,HEAT A,RACE\r\nDate,06/01/24\r\nTime,02:35PM\r\n"
                       "Elapsed,600.000000\r\nStartTime,5.000000\r\nStartTimeDec,0.000000\r\n"
                       "FinishTime,0.000000\r\nPlace,Car No.,Tx ID,Last Name,First Name,Adj,Misc\r\n";
    const auto lastName = [&](int i) { return std::string(kLast[(i * 3) % 10]) + (i == 0 ? " 000" : ""); };
    for (int i = 0; i < racers; ++i)
        text += FormatC("%d,%d,%d,", i + 1, 100 + i, 1201 + i) + latin1(lastName(i)) + "," +
                latin1(kFirst[i % 10]) + ",0," + (i % 3 == 0 ? "Kawasaki ZX-6R Team Blue" : "Open") + ",0\r\n";
    text += "Official Results\r\nPlace,Car No.,Tx ID,Last Name,First Name,Adj,Misc\r\nCrossing Records\r\n"
            "Tx ID,Time,Hits,Power,Caution(1=True),MinTime(1=Greater than Min),MinPower(1=Greater "
            "than Min),Restart(1=True),Manual(1=True),PreStart(1=TRUE),CautionScore(1=TRUE),"
            "Delete(1=TRUE),Batt(1=TRUE),ForceCount(1=TRUE),Loop,Lap,Misc\r\n";
    constexpr long long kSecond = 65536;
    for (int lap = 0; lap <= 5; ++lap)
        for (int i = 0; i < racers; ++i)
            text += FormatC("%d,%lld,20,100,0,1,1,0,0,0,0,0,0,0,0,", 1201 + i,
                            (5 + lap * 40) * kSecond + i * kSecond / 10 + lap * i * kSecond / 7) +
                    (lap == 0 ? std::string("-") : std::to_string(lap)) + ",---\r\n";
    text += "\r\nCar,ID,Notes\r\n";
    for (int i = 0; i < racers; ++i)
        text += FormatC("%d,%d,---\r\n", 100 + i, 1201 + i);
    return text;
}

// The sum of the widths of the columns from first to last.
int ColumnsWidth(const CGridCtrl &grid, int first, int last)
{
    int width = 0;
    for (int col = first; col <= last && col < grid.GetColumnCount(); ++col)
        width += std::max(grid.GetColumnWidth(col), 0);
    return width;
}

} // namespace

// A field's results opened at each of the three screen sizes, in the race view and in Qualify
// View: the place grid and the crossings' pane share the page by what their columns need. At
// the opening size the pane shows what tells a crossing apart (index, car, name, transponder)
// whole and in view beside the whole place grid; wherever one grid keeps room it does not use,
// the other shows every column.
TEST_F(WholeTexts, ThePlaceGridAndTheCrossingsShareThePageByWhatTheirColumnsNeed)
{
    for (const int racers : {20, 120}) {
        const std::string results = g_WorkingDir + "/field" + std::to_string(racers) + ".csv";
        WriteFileBytes(results, LongNamesResults(racers));
        for (const QSize size : {m_opening, QSize(1366, 768), QSize(1920, 1080)}) {
            for (const bool qualify : {false, true}) {
                const std::string what = std::to_string(racers) + " racers" + (qualify ? ", Qualify View" : "") + At(size);
                OpenAt(size);
                m_choosers.Choose({results});
                page->ResultsCommands().OnOpenResults();
                Pump();
                if (qualify)
                    page->Button(1107)->click();
                PumpFor(std::chrono::milliseconds(20));
                const CGridCtrl &places = *page->Places().Grid();
                const CGridCtrl &crossings = *page->AllPane().Grid();
                ASSERT_EQ(page->Places().Grid()->GetItemText(racers, 0), QString::number(racers)) << what;
                for (const std::string &fault : GridCellFaults(places))
                    ADD_FAILURE() << what << ", place grid: " << fault;
                const int placeColumns = ColumnsWidth(places, 0, places.GetColumnCount() - 1);
                // Every column whole (reached by its grid's own scroll bar where it is out of
                // view), and every heading.
                for (const std::string &fault : GridCellFaults(crossings))
                    ADD_FAILURE() << what << ", crossings: " << fault;
                Look(*window, what, {&places, &crossings});
                const int identity = ColumnsWidth(crossings, 0, 3);
                EXPECT_LE(identity, crossings.viewport()->width()) << what << ": the crossings' transponder is out of view";
                // The place grid scrolls only for the crossings' identity, and neither keeps
                // room it does not use while the other scrolls.
                const int paneColumns = ColumnsWidth(crossings, 0, crossings.GetColumnCount() - 1);
                if (placeColumns > places.viewport()->width()) {
                    EXPECT_LE(crossings.viewport()->width(), identity + 2)
                        << what << ": the place grid scrolls, the crossings show more than their identity";
                } else if (places.viewport()->width() > placeColumns + 2) {
                    EXPECT_LE(paneColumns, crossings.viewport()->width())
                        << what << ": the place grid keeps " << places.viewport()->width() - placeColumns
                        << " px while the crossings scroll";
                }
                if (crossings.viewport()->width() > paneColumns + 2)
                    EXPECT_LE(placeColumns, places.viewport()->width()) << what;
                window->close();
                window.reset();
            }
        }
    }
}

// The line-up of a field of 10, and of 120, whose list scrolls: its headings stay whole (beside
// the scroll bar), as the cells draw them, in the window as it opens and as the operator widens
// it.
TEST_F(WholeTexts, TheLineUpOfALongFieldShowsItsHeadingsWhole)
{
    for (const int racers : {10, 120}) {
        const std::string what = "line-up window of " + std::to_string(racers);
        const std::string results = g_WorkingDir + "/field" + std::to_string(racers) + ".csv";
        WriteFileBytes(results, LongNamesResults(racers));
        OpenAt(m_opening);
        m_choosers.Choose({results});
        page->ResultsCommands().OnOpenResults();
        Pump();
        page->ShowLineupWindow(true);
        ASSERT_NE(page->LineupWindow(), nullptr);
        CDlgLineup &lineup = *page->LineupWindow();
        Look(lineup, what);
        lineup.resize(lineup.width() + 150, lineup.height());
        Look(lineup, what + ", widened");
        window->close();
        window.reset();
    }
}

namespace {

// The headings of the grid's columns, as it prints them on every page.
std::vector<std::string> Headings(const CGridCtrl &grid)
{
    std::vector<std::string> headings;
    for (int col = 0; col < grid.GetColumnCount(); ++col)
        headings.push_back(const_cast<CGridCtrl &>(grid).GetItemText(0, col).trimmed().toUtf8().toStdString());
    return headings;
}

} // namespace

// "Grid Format" ticked once (it is kept): PLACE, Qualify, ALL and the Assign page's Print
// Line-up each fit the page's width, every page under its title with every column's heading,
// the names beside what orders them, no spare rows printed, and the PDF named after the job.
TEST_F(WholeTexts, TheGridFormatPrintoutsFitThePageUnderTheirTitles)
{
    const std::string results = g_WorkingDir + "/field25.csv";
    WriteFileBytes(results, LongNamesResults(25));
    WriteMeetingList();
    OpenAt(m_opening);
    m_choosers.Choose({results});
    page->ResultsCommands().OnOpenResults();
    Pump();
    int printouts = 0;
    const auto print = [&](QAbstractButton *button) {
        const std::string path = g_WorkingDir + "/grid" + std::to_string(++printouts) + ".pdf";
        ModalDialogAnswer notes([](QDialog &dialog) {
            auto &options = static_cast<CDlgPrintNotes &>(dialog);
            if (!options.m_gridFormat->isChecked())
                options.m_gridFormat->click();
            dialog.accept();
        });
        PrintDialogAnswer printer(path);
        QTest::mouseClick(button, Qt::LeftButton);
        Pump();
        EXPECT_TRUE(printer.OfferedAFile()) << "printout " << printouts;
        // The pages are written apart.
        WaitForPrintJobs();
        Pump();
        return ReadPdf(path);
    };
    // Every page carries the title and every heading of the grid.
    const auto lookAt = [](const PdfFile &pdf, const std::string &title, const CGridCtrl &grid, int pages) {
        EXPECT_EQ(pdf.pages, pages) << title << "\n" << pdf.AllText();
        for (const std::string &text : pdf.pageTexts) {
            EXPECT_NE(text.find(title), std::string::npos) << title << " in\n" << text;
            for (const std::string &heading : Headings(grid))
                EXPECT_NE(text.find(heading), std::string::npos) << title << ": " << heading << " in\n" << text;
        }
    };

    const PdfFile place = print(page->Button(CDlgTiming::kPrintPlaceId));
    lookAt(place, "Place - HEAT A (Elapsed Time: ", *page->Places().Grid(), 1);
    EXPECT_EQ(place.title, "Session - HEAT A - Place");
    EXPECT_NE(place.AllText().find("Zo\xc3\xab-Fran\xc3\xa7oise Rennfahrer-\xc3\x85ngstr\xc3\xb6m 000"), std::string::npos);

    const PdfFile all = print(page->Button(CDlgTiming::kPrintAllId));
    ASSERT_GE(all.pages, 2) << "150 crossings";
    lookAt(all, "ALL - Session HEAT A", *page->AllPane().Grid(), all.pages);
    EXPECT_EQ(all.AllText().find("ALL - Session HEAT A -"), std::string::npos) << "a title that ends in a dash";
    EXPECT_NE(all.AllText().find("Kawasaki ZX-6R Team Blue"), std::string::npos) << "Misc whole";

    page->Button(1107)->click();
    ASSERT_EQ(Race().m_bQualify, 1);
    const PdfFile qualify = print(page->Button(CDlgTiming::kPrintPlaceId));
    lookAt(qualify, "Qualify - HEAT A (Elapsed Time: ", *page->Places().Grid(), 1);
    EXPECT_EQ(qualify.title, "Session - HEAT A - Qual");

    ClickTab(*window->Tabs(), 1);
    window->AssignPage()->AssignList()->setCurrentRow(0);
    Pump();
    const std::string path = g_WorkingDir + "/lineup.pdf";
    PrintDialogAnswer printer(path);
    window->AssignPage()->findChild<QAbstractButton *>(ControlName(CDlgAssign::kPrintLineupId))->click();
    Pump();
    ASSERT_TRUE(printer.OfferedAFile());
    WaitForPrintJobs();
    Pump();
    const PdfFile lineup = ReadPdf(path);
    lookAt(lineup, "MEET", *window->AssignPage()->Grid(), 1);
    EXPECT_EQ(lineup.title, "MEET");
}
