// What the operator types in any field of the program, as its Latin-1 files will hold it: the
// nearest Latin-1 form of each character, the same in every field, and a word at the field for
// a character that has none.

#include "platform/qt/latin1input.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolTip>

TEST(Latin1Input, EveryCharacterHasItsNearestFormOrIsLeftOut)
{
    const struct
    {
        const char *typed;
        const char *kept;
        const char *leftOut;
    } cases[] = {
        {"Heat 1 \u2013 Final \u2014 A", "Heat 1 - Final - A", ""},
        {"\u201CWet\u201D \u2018track\u2019\u2026", "\"Wet\" 'track'...", ""},
        {"M\u00FCller Gar\u00E7on \u00C5s", "M\u00FCller Gar\u00E7on \u00C5s", ""},
        {"Erd\u0151s \u01D8 \u0141\u00F3d\u017A \u015Etefan", "Erdos \u00FC L\u00F3dz Stefan", ""},
        {"\u0152uvre \uFB01nal 5\u20AC \u2022 x", "OEuvre final 5EUR * x", ""},
        {"a\u200Bb\u2009c", "ab c", ""},
        {"Cup \u5B57\U0001F600 \u5B57 Rd", "Cup   Rd", "\u5B57\U0001F600"},
    };
    for (const auto &c : cases) {
        const Latin1Typed typed = ToLatin1Typed(QString::fromUtf8(c.typed));
        EXPECT_EQ(typed.text, QString::fromUtf8(c.kept)) << c.typed;
        EXPECT_EQ(typed.leftOut, QString::fromUtf8(c.leftOut)) << c.typed;
        for (const QChar character : typed.text)
            EXPECT_LE(character.unicode(), 0xFF) << c.typed;
    }
}

namespace {

// Each character as a key that gives it, as a keyboard or an input method does.
void Type(QWidget *field, const QString &text)
{
    for (const char32_t c : text.toUcs4()) {
        const QString character = QString::fromUcs4(&c, 1);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, character);
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, character);
        QApplication::sendEvent(field, &release);
    }
}

} // namespace

// Typed into a field, the text is put in its form there and then, and what has none is told
// of at the field.
TEST(Latin1Input, TheFieldShowsWhatTheFilesWillHold)
{
    Latin1InputGuard::Install(*QApplication::instance());
    QPlainTextEdit notes;
    QLineEdit name;
    notes.show();
    name.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&notes));

    Type(&notes, QString::fromUtf8("Heat 1 \u2013 Final"));
    EXPECT_EQ(notes.toPlainText(), QStringLiteral("Heat 1 - Final"));
    notes.insertPlainText(QString::fromUtf8("\n\u201CPaste\u201D \u5B57!"));
    EXPECT_EQ(notes.toPlainText(), QStringLiteral("Heat 1 - Final\n\"Paste\" !"));
    EXPECT_EQ(QToolTip::text(), Latin1LeftOutNotice(QString::fromUtf8("\u5B57")));

    Type(&name, QString::fromUtf8("Br\u00FCnn \u2013 \u0150"));
    EXPECT_EQ(name.text(), QString::fromUtf8("Br\u00FCnn - O"));
    name.setCursorPosition(2);
    Type(&name, QString::fromUtf8("\u201C"));
    EXPECT_EQ(name.text(), QString::fromUtf8("Br\"\u00FCnn - O"));
    EXPECT_EQ(name.cursorPosition(), 3) << "the caret stays after what was typed";
}

// A field whose text goes into a comma-separated file turns a comma into the blank the file
// keeps, and says so at the field as it says what is left out; any other field keeps it.
TEST(Latin1Input, ACommaFreeFieldShowsTheBlankItsFileKeeps)
{
    Latin1InputGuard::Install(*QApplication::instance());
    QLineEdit name;
    QPlainTextEdit note;
    QLineEdit other;
    MarkCommaFreeField(&name);
    MarkCommaFreeField(&note);
    for (QWidget *field : {static_cast<QWidget *>(&name), static_cast<QWidget *>(&note), static_cast<QWidget *>(&other)})
        field->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&name));

    Type(&name, QStringLiteral("Lee, Ann"));
    EXPECT_EQ(name.text(), QStringLiteral("Lee  Ann"));
    EXPECT_EQ(name.cursorPosition(), 8);
    EXPECT_EQ(QToolTip::text(), CommaKeptAsBlankNotice());
    QToolTip::hideText();

    note.insertPlainText(QString::fromUtf8("Jumped, twice\n\u5B57 start"));
    EXPECT_EQ(note.toPlainText(), QStringLiteral("Jumped  twice\n start"));
    EXPECT_EQ(QToolTip::text(), Latin1LeftOutNotice(QString::fromUtf8("\u5B57")) + "\n" + CommaKeptAsBlankNotice());
    QToolTip::hideText();
    ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000));

    Type(&other, QStringLiteral("1,5 s"));
    EXPECT_EQ(other.text(), QStringLiteral("1,5 s"));
    EXPECT_FALSE(QToolTip::isVisible());
}
