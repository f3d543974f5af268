// The Assign page's database mode: Ctrl+Alt+X with "UseDB", the back-office file's browse
// control, Select Event and the motos of the chosen event.

#include "tests/support/filechooserrecorder.h"
#include "tests/support/modaldriver.h"
#include "tests/ui/assign/assignpagefixture.h"

#include "ui/dialogs/dlgselectevent.h"
#include "engine/racedata.h"
#include "widgets/browseedit.h"
#include "widgets/commandtable.h"
#include "widgets/styledlabel.h"

#include <QAction>
#include <QLabel>
#include <QTest>
#include <QTreeWidget>

#include <mutex>

namespace {

using Texts = std::vector<std::string>;

// Puts two file lists and a back-office database on disk before the page exists, so a test can
// still store options that the page reads when it opens. The tests switch database mode by key
// chord or by stored option, answer the file chooser and the Select Event dialog from code, then
// compare the page's list, labels and command state with the stored settings and the race data.
class AssignDatabase : public AssignPageFixture
{
protected:
    AssignDatabase()
    {
        WriteList("HEAT", "11,7,Lee,Ann,,,\r\n");
        WriteList("OPEN", ",,,\r\n");
        m_meeting = BackOfficeFile("meeting.mdb", Meeting());
    }

    // The chord goes to the grid, so it has to work while the grid is the widget receiving the
    // keys.
    void CtrlAltX() { QTest::keyClick(page->Grid(), Qt::Key_X, Qt::ControlModifier | Qt::AltModifier); }
    bool SelectEventEnabled() const { return page->Commands().Action(CDlgAssign::kSelectEventId)->isEnabled(); }

    void SelectEvent(const char *name)
    {
        // Set up before the command runs: the dialog is modal, so Run does not come back until
        // this handler has closed it. The row is found by the text of its first column, and name
        // has to match it exactly.
        WhenModal<CDlgSelectEvent>([name](CDlgSelectEvent &dialog) {
            for (int row = 0; row < dialog.m_list->topLevelItemCount(); ++row)
                if (dialog.m_list->topLevelItem(row)->text(0) == QString::fromLatin1(name))
                    dialog.m_list->topLevelItem(row)->setSelected(true);
            dialog.OnOpen();
        });
        page->Commands().Run(CDlgAssign::kSelectEventId);
    }

    std::string m_meeting;
    FileChooserRecorder m_choosers;
};

TEST_F(AssignDatabase, CtrlAltXTwiceLeavesUseDbAndTheListAsTheyWere)
{
    Open();
    page->OnPageShown();
    Choose("HEAT");
    EXPECT_FALSE(page->DatabaseControlsShown());

    CtrlAltX();
    // One chord changes both the live flag and the stored setting, so the choice also outlasts the
    // page.
    EXPECT_EQ(g_UseBackOfficeDb.load(), 1u);
    EXPECT_EQ(StoredNumber("Miscl", "UseDB"), 1);
    EXPECT_TRUE(page->DatabaseControlsShown());
    EXPECT_TRUE(Entries().empty()) << "no event chosen: no motos";
    EXPECT_EQ(Column(1), Texts{"11"}) << "the grid stays";

    CtrlAltX();
    EXPECT_EQ(g_UseBackOfficeDb.load(), 0u);
    EXPECT_EQ(StoredNumber("Miscl", "UseDB"), 0);
    EXPECT_FALSE(page->DatabaseControlsShown());
    EXPECT_EQ(Entries(), (Texts{"HEAT", "OPEN"}));
    // The list was emptied in between, so HEAT has to be made current again, not merely left
    // alone.
    EXPECT_EQ(page->AssignList()->currentItem()->text(), "HEAT");
    EXPECT_EQ(page->Model().Name(), "HEAT");
    EXPECT_EQ(Column(1), Texts{"11"});
}

TEST_F(AssignDatabase, TheChosenEventsMotosAreListedAndTakenOverAsTheClass)
{
    // Both options are stored before Open, so the page starts in database mode without the chord,
    // and Select Event is ready at once.
    Option::BackOfficeDbPath.Set(m_meeting);
    Option::UseDB.Set(1);
    Open();
    EXPECT_TRUE(page->DatabaseControlsShown());
    EXPECT_TRUE(SelectEventEnabled());
    EXPECT_EQ(page->DatabaseBrowse()->GetPathName().toStdString(), m_meeting);

    SelectEvent("Spring Nationals");
    EXPECT_EQ(page->EventNameLabel()->text(), "Spring Nationals");
    EXPECT_EQ(Entries(), (Texts{"Vintage", "1,apex,Junior,Senior", "2,Mini", "3,Open,Senior"}));
    EXPECT_EQ(page->AssignList()->currentRow(), -1) << "nothing is chosen for the operator";

    Choose("1,apex,Junior,Senior");
    EXPECT_EQ(page->TitleLabel()->GetText(), "On Track Assign  - 1,apex,Junior,Senior");
    CRaceData &race = Race();
    // The class name is a plain string shared through the race data, so it is read under the race
    // mutex.
    std::lock_guard lock(race.Mutex());
    EXPECT_EQ(race.m_strSavedClass, "1,apex,Junior,Senior");
}

TEST_F(AssignDatabase, AFileThatIsNoDatabaseIsRefusedAndSelectEventWaits)
{
    Open();
    EXPECT_FALSE(SelectEventEnabled()) << "no database named: none is opened";
    EXPECT_TRUE(m_boxes.Texts().empty());

    const std::string noise = m_dir.File("noise.mdb");
    // The file exists and can be read, so the refusal has to come from its contents and not from a
    // missing file.
    WriteFileBytes(noise, std::string(4096, '\x5a'));
    m_choosers.Choose({noise});
    page->DatabaseBrowse()->Browse();
    Pump();
    ASSERT_FALSE(m_boxes.Texts().empty());
    EXPECT_EQ(m_boxes.Texts().back(), "Unable to Open Database");
    EXPECT_FALSE(SelectEventEnabled());
    // The path is stored even though opening failed; the setting records what was chosen, not what
    // works.
    EXPECT_EQ(StoredText("Miscl", "DorvoDBPath"), noise);

    // A good file after a bad one enables the command on the same page, with no reopening.
    m_choosers.Choose({m_meeting});
    page->DatabaseBrowse()->Browse();
    Pump();
    EXPECT_TRUE(SelectEventEnabled());
    EXPECT_EQ(StoredText("Miscl", "DorvoDBPath"), m_meeting);

    // Cancelling the chooser changes nothing.
    m_choosers.Cancel();
    page->DatabaseBrowse()->Browse();
    Pump();
    EXPECT_TRUE(SelectEventEnabled());
}

TEST_F(AssignDatabase, AStoredFileThatCannotBeOpenedIsToldAtStart)
{
    // Nothing creates gone.mdb, so the stored path names a missing file. Open alone has to report
    // it, before any browsing.
    Option::BackOfficeDbPath.Set(m_dir.File("gone.mdb"));
    Open();
    EXPECT_EQ(m_boxes.Texts().back(), "Unable to Open Database");
    EXPECT_FALSE(SelectEventEnabled());
}

} // namespace
