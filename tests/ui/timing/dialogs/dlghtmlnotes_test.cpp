// The HTML Notes dialog.

#include "engine/racedata.h"
#include "ui/timing/dialogs/dlghtmlnotes.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>

#include <mutex>

namespace {

class HtmlNotesTest : public ::testing::Test
{
protected:
    void Click(int id) { m_dialog.findChild<QPushButton *>(QStringLiteral("id%1").arg(id))->click(); }
    std::string Notes()
    {
        std::lock_guard lock(m_race.Mutex());
        return m_race.m_strHtmlNotes;
    }

    CRaceData m_race;
    CDlgHtmlNotes m_dialog{m_race};
};

TEST_F(HtmlNotesTest, ShowsTheNotesAndKeepsTheEditedOnesOnOk)
{
    m_race.m_strHtmlNotes = "Track wet\r\nRain later";
    m_dialog.open();
    EXPECT_EQ(m_dialog.windowTitle(), "HTML Notes");
    EXPECT_EQ(m_dialog.objectName(), "id185");
    ASSERT_EQ(m_dialog.m_editNotes->objectName(), "id1181");
    EXPECT_EQ(m_dialog.m_editNotes->toPlainText(), "Track wet\nRain later");
    m_dialog.m_editNotes->setPlainText(QString::fromLatin1("M\xFCller\nfirst\nsecond"));
    Click(1);
    EXPECT_EQ(m_dialog.result(), QDialog::Accepted);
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

} // namespace
