// The HTML Notes dialog.

#include "engine/racedata.h"
#include "platform/qt/latin1input.h"
#include "ui/timing/dialogs/dlghtmlnotes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <mutex>

namespace {

// Runs the notes dialog against a race of its own: each test opens it, edits the text, clicks a
// button by its id and reads back what the race holds. Button 1 accepts and stores the text,
// button 2 rejects and leaves the race alone. The race holds Latin-1 bytes with CR LF line ends,
// the editor Unicode with bare LF.
class HtmlNotesTest : public ::testing::Test
{
protected:
    void Click(int id) { m_dialog.findChild<QPushButton *>(QStringLiteral("id%1").arg(id))->click(); }
    std::string Notes()
    {
        // The returned copy is made before the lock is released.
        std::lock_guard lock(m_race.Mutex());
        return m_race.m_strHtmlNotes;
    }

    CRaceData m_race;
    // Declared after m_race, which it is built from, so it is also destroyed first.
    CDlgHtmlNotes m_dialog{m_race};
};

TEST_F(HtmlNotesTest, ShowsTheNotesAndKeepsTheEditedOnesOnOk)
{
    // The dialog already exists here, so the text can only show if opening it reads the race.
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

// A dash typed as the keyboard gives it reaches the notes as the page will show it, not as "?".
TEST_F(HtmlNotesTest, ACharacterTheFilesCannotHoldIsKeptInItsNearestForm)
{
    Latin1InputGuard::Install(*QApplication::instance());
    m_dialog.open();
    m_dialog.m_editNotes->clear();
    // As a keyboard gives them: the dash and the quotes are keys of their own.
    QTest::keyClicks(m_dialog.m_editNotes, QStringLiteral("Heat 1 "));
    for (const char16_t c : {u'\u2013', u' ', u'\u201C', u'F', u'i', u'n', u'a', u'l', u'\u201D'}) {
        // The character travels in the event's text, as no key code stands for it.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(QChar(c)));
        QApplication::sendEvent(m_dialog.m_editNotes, &press);
    }
    EXPECT_EQ(m_dialog.m_editNotes->toPlainText(), QStringLiteral("Heat 1 - \"Final\""));
    Click(1);
    EXPECT_EQ(Notes(), "Heat 1 - \"Final\"");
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
