// The HTML Notes dialog, the grid exports reading a real grid (a plain one and one in virtual
// mode, as the Timing page's place grid is), and the pictures of the web page set as a browser
// would decode them.

#include "engine/racedata.h"
#include "grid/gridctrl.h"
#include "reports/dialogs/dlghtmlnotes.h"
#include "reports/dialogs/gridctrltexts.h"
#include "reports/webpageset.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>

#include <mutex>

namespace {

// Each test gets a fresh race and a dialog bound to it, and compares what the dialog shows with
// what the race holds.
class HtmlNotesTest : public ::testing::Test
{
protected:
    // Buttons are found by object name, "id" plus the number, so Click(1) presses "id1". The
    // lookup result is used unchecked: a number without a button gives a null pointer.
    void Click(int id) { m_dialog.findChild<QPushButton *>(QStringLiteral("id%1").arg(id))->click(); }
    std::string Notes()
    {
        // The return value is copied before the lock is released, so the caller gets a string of
        // its own.
        std::lock_guard lock(m_race.Mutex());
        return m_race.m_strHtmlNotes;
    }

    // Declared before the dialog, which is constructed from it; members are destroyed in reverse,
    // so the race outlives the dialog.
    CRaceData m_race;
    CDlgHtmlNotes m_dialog{m_race};
};

TEST_F(HtmlNotesTest, ShowsTheNotesAndKeepsTheEditedOnesOnOk)
{
    m_race.m_strHtmlNotes = "Track wet\r\nRain later";
    // The fixture has already constructed the dialog, so notes set just above can only appear if
    // they are read on opening. open() returns at once, letting the test go on to click.
    m_dialog.open();
    EXPECT_EQ(m_dialog.windowTitle(), "HTML Notes");
    EXPECT_EQ(m_dialog.objectName(), "id185");
    ASSERT_EQ(m_dialog.m_editNotes->objectName(), "id1181");
    EXPECT_EQ(m_dialog.m_editNotes->toPlainText(), "Track wet\nRain later");
    m_dialog.m_editNotes->setPlainText(QString::fromLatin1("M\xFCller\nfirst\nsecond"));
    Click(1);
    EXPECT_EQ(m_dialog.result(), QDialog::Accepted);
    // Line ends go back to CR LF, and the u-umlaut is stored as the single Latin-1 byte FC, not as
    // UTF-8.
    EXPECT_EQ(Notes(), "M\xFCller\r\nfirst\r\nsecond");
}

TEST_F(HtmlNotesTest, CancelLeavesTheNotesAsTheyWere)
{
    m_race.m_strHtmlNotes = "kept";
    m_dialog.open();
    m_dialog.m_editNotes->setPlainText("changed");
    Click(2);
    EXPECT_EQ(m_dialog.result(), QDialog::Rejected);
    EXPECT_EQ(Notes(), "kept");
}

bool PlaceCells(GridDispInfo *info, LPARAM)
{
    // Text made from the cell's own position, such as "2/1", shows up any swapped or skipped cell
    // in the file.
    info->item.text = QString::fromLatin1("%1/%2").arg(info->item.row).arg(info->item.col);
    return true;
}

TEST(GridExports, ReadTheTextsAGridShows)
{
    CGridCtrl plain;
    plain.SetRowCount(2);
    plain.SetColumnCount(2);
    plain.SetItemText(0, 0, "Place");
    plain.SetItemText(0, 1, QString::fromLatin1("M\xFCller, A"));
    plain.SetItemText(1, 0, "1");
    TempDir dir;
    ASSERT_TRUE(SaveGridTexts(CGridCtrlTexts(plain), dir.File("plain.csv")));
    // The comma inside the name becomes a space, which with the space after it makes two; the cell
    // never set gives an empty field.
    EXPECT_EQ(ReadFileBytes(dir.File("plain.csv")), "Place,M\xFCller  A\r\n1,\r\n");

    CGridCtrl callback;
    callback.SetVirtualMode(true);
    callback.SetRowCount(3);
    callback.SetColumnCount(2);
    callback.SetCellCallback(PlaceCells);
    // Hidden rows are written like the others.
    callback.SetRowHeight(1, 0);
    ASSERT_TRUE(SaveGridTexts(CGridCtrlTexts(callback), dir.File("virtual.csv")));
    EXPECT_EQ(ReadFileBytes(dir.File("virtual.csv")), "0/0,0/1\r\n1/0,1/1\r\n2/0,2/1\r\n");
}

TEST(WebPictures, FlagsAndLogoDecodeAtTheirSizes)
{
    TempDir dir;
    for (const WebPageFile &file : kWebPageSet) {
        const std::string name = file.fileName;
        const bool flag = name.ends_with(".jpg");
        // Only the pictures of the set are checked; its other files are passed over.
        if (!flag && !name.ends_with(".gif"))
            continue;
        const std::string path = dir.File(name);
        ASSERT_EQ(WriteResourceToFile(path, file.resourceId), 1) << name;
        const QImage image(QString::fromStdString(path));
        ASSERT_FALSE(image.isNull()) << name;
        EXPECT_EQ(image.size(), flag ? QSize(54, 67) : QSize(250, 100)) << name;
    }
    // The cloth has the flag's colour: the green flag is green where it flies.
    ASSERT_EQ(WriteResourceToFile(dir.File("g.jpg"), 201), 1);
    const QColor cloth = QImage(QString::fromStdString(dir.File("g.jpg"))).pixelColor(30, 20);
    // A ratio of two rather than an exact colour, since JPEG compression shifts pixel values.
    EXPECT_GT(cloth.green(), 2 * cloth.red());
    EXPECT_GT(cloth.green(), 2 * cloth.blue());
}

} // namespace
