// The event dialogs offscreen: Select Event on back-office tables written by hand, and New
// Event.

#include "backoffice/db/backofficedb.h"
#include "backoffice/db/eventlist.h"
#include "ui/dialogs/dlgnewevent.h"
#include "ui/dialogs/dlgselectevent.h"
#include "tests/ui/dialogs/dialogsfixture.h"
#include "tests/backoffice/db/backofficetables.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

namespace {

using Texts = std::vector<std::string>;

// A test sets what the database holds by putting tables in m_files under the file's path; the
// bytes on disk are only filler text.
class SelectEventDialog : public DialogsFixture
{
protected:
    void SetUp() override
    {
        DialogsFixture::SetUp();
        const std::string path = root.File("meeting.mdb");
        WriteFileBytes(path, "fixture");
        m_files[path] = Meeting();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no dialog runs on a
        // database that failed to open.
        ASSERT_TRUE(m_db.Open(path));
    }

    // Rows count from 0. topLevelItem gives null past the end, so check the item count before
    // calling this.
    static Texts Row(const QTreeWidget &list, int row)
    {
        const QTreeWidgetItem *item = list.topLevelItem(row);
        return {item->text(0).toStdString(), item->text(1).toStdString()};
    }

    // m_files and m_loads must stay declared above m_db: members are initialised in that order,
    // and m_db's initialiser hands both to the loader.
    std::map<std::string, std::vector<DbTable>> m_files;
    int m_loads = 0;
    CBackOfficeDb m_db{std::make_unique<FixtureLoader>(m_files, m_loads)};
    std::vector<EventRecord> m_events;
};

TEST_F(SelectEventDialog, ListsTheEventsByDateAndOpensTheSelectedOne)
{
    CDlgSelectEvent dialog(m_db, m_events);
    dialog.show();
    const QTreeWidget &list = *dialog.m_list;
    ASSERT_EQ(list.topLevelItemCount(), 4);
    EXPECT_EQ(list.headerItem()->text(0), "Event Name");
    EXPECT_EQ(list.headerItem()->text(1), "Event Date");
    EXPECT_EQ(Row(list, 1), (Texts{"Winter Cup", "12/03/22"}));
    // The name holds a Latin-1 byte outside ASCII, so the expected text is built with fromLatin1;
    // QString would read a plain literal as UTF-8.
    EXPECT_EQ(list.topLevelItem(3)->text(0), QString::fromLatin1("Summer \xd6pen"));
    EXPECT_EQ(m_events.size(), 4u);

    // Open without a row selected only asks for one.
    dialog.OnOpen();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(boxes.Texts(), Texts{"Please select an Event to open or create a new one"});
    EXPECT_EQ(m_db.EventId(), 0);

    // The row's place is not the event's id: the row at index 2 opens event 1.
    dialog.m_list->topLevelItem(2)->setSelected(true);
    QTest::keyClick(dialog.m_list, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.m_strEventName, "Spring Nationals");
    EXPECT_EQ(m_db.EventId(), 1);
}

TEST_F(SelectEventDialog, EndsOnlyByOpenCancelOrEscape)
{
    CDlgSelectEvent dialog(m_db, m_events);
    dialog.show();
    EXPECT_FALSE(dialog.close()) << "the window's close request is refused";
    EXPECT_TRUE(dialog.isVisible());
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // A QDialog's result starts at 0, which is also Rejected, so it is the hidden window that
    // proves Escape ended the dialog.
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(SelectEventDialog, ReadsTheEventsAgainEachTimeItOpens)
{
    const std::string path = root.File("meeting.mdb");
    {
        CDlgSelectEvent dialog(m_db, m_events);
        dialog.show();
        EXPECT_EQ(dialog.m_list->topLevelItemCount(), 4);
    }
    // Rows added to the file since show the next time; a file without events lists none.
    m_files[path] = {EventData({}), Entries({}), Classes({}), Motos({})};
    // The file's bytes change along with its tables, from 7 bytes to 16, so the file on disk
    // differs too.
    WriteFileBytes(path, "fixture, changed");
    CDlgSelectEvent dialog(m_db, m_events);
    dialog.show();
    EXPECT_EQ(dialog.m_list->topLevelItemCount(), 0);
    // Both dialogs fill the same vector, so this also shows that the first one's events are
    // dropped, not added to.
    EXPECT_TRUE(m_events.empty());
    dialog.OnOpen();
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(DialogsFixture, NewEventGivesTheDayAndTheNameInCapitals)
{
    CDlgNewEvent dialog;
    dialog.show();
    EXPECT_EQ(dialog.focusWidget(), dialog.m_nameEdit);
    dialog.m_calendar->setSelectedDate(QDate(2024, 5, 17));
    // The outer spaces go and the inner one stays.
    QTest::keyClicks(dialog.m_nameEdit, "  spring cup ");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.m_name, "SPRING CUP");
    // tm counts years from 1900 and months from 0, but days from 1: 2024 gives 124 and May gives
    // 4.
    EXPECT_EQ(dialog.m_date.tm_year, 124);
    EXPECT_EQ(dialog.m_date.tm_mon, 4);
    EXPECT_EQ(dialog.m_date.tm_mday, 17);
    EXPECT_EQ(dialog.m_date.tm_hour, 0);

    CDlgNewEvent unnamed;
    unnamed.show();
    unnamed.accept();
    EXPECT_EQ(unnamed.result(), QDialog::Accepted) << "an empty name is accepted";
    EXPECT_EQ(unnamed.m_name, "");
}

} // namespace
