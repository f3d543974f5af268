/*
 * Turns characters above U+00FF into Latin-1 forms, both as a plain conversion of a string and
 * live in the text fields. A character is looked up in a fixed table first and decomposed only
 * when the table has nothing for it. An event filter on the application catches a field as it is
 * polished, connects a handler to its changes and marks it by a property, so that it is connected
 * once. The handlers rewrite the field in place, which calls them again from within; this ends
 * because converted text converts to itself.
 */
#include "platform/qt/latin1input.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolTip>

#include <utility>

namespace {

// Forms that no decomposition gives: punctuation, symbols and letters of their own.
std::optional<QString> TableForm(char32_t c)
{
    switch (c) {
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2015:
    case 0x2043: case 0x2212: case 0xFE58: case 0xFE63: case 0xFF0D:
        return QStringLiteral("-");
    case 0x2018: case 0x2019: case 0x201A: case 0x201B: case 0x2032: case 0x2035:
    case 0x02B9: case 0x02BC: case 0x02C8:
        return QStringLiteral("'");
    case 0x201C: case 0x201D: case 0x201E: case 0x201F: case 0x2033: case 0x2036:
        return QStringLiteral("\"");
    case 0x2039: return QStringLiteral("<");
    case 0x203A: return QStringLiteral(">");
    case 0x2022: case 0x2023: case 0x2219: case 0x25CF: return QStringLiteral("*");
    case 0x2044: case 0x2215: return QStringLiteral("/");
    case 0x20AC: return QStringLiteral("EUR");
    case 0x2122: return QStringLiteral("TM");
    case 0x2190: return QStringLiteral("<-");
    case 0x2192: return QStringLiteral("->");
    case 0x2264: return QStringLiteral("<=");
    case 0x2265: return QStringLiteral(">=");
    // The table has to come before the decomposition here: that one would take the stroke off and
    // leave "=", the opposite meaning.
    case 0x2260: return QStringLiteral("<>");
    case 0x2248: return QStringLiteral("~");
    case 0x02C6: return QStringLiteral("^");
    case 0x02DC: return QStringLiteral("~");
    case 0x0152: return QStringLiteral("OE");
    case 0x0153: return QStringLiteral("oe");
    case 0x0141: return QStringLiteral("L");
    case 0x0142: return QStringLiteral("l");
    case 0x0110: return QStringLiteral("D");
    case 0x0111: return QStringLiteral("d");
    case 0x0126: return QStringLiteral("H");
    case 0x0127: return QStringLiteral("h");
    case 0x0131: return QStringLiteral("i");
    case 0x0166: return QStringLiteral("T");
    case 0x0167: return QStringLiteral("t");
    // Invisible: a zero-width space or joiner, a byte-order mark.
    case 0x200B: case 0x200C: case 0x200D: case 0x2060: case 0xFEFF:
        // An empty form is still a form: the character vanishes from the text without being listed
        // as left out.
        return QString();
    default:
        break;
    }
    if ((c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000)
        return QStringLiteral(" ");
    return std::nullopt;
}

bool AllLatin1(const QString &text)
{
    // This goes by UTF-16 units, and both halves of a surrogate pair are above 0xFF, so a
    // character beyond U+FFFF fails. An empty text passes, which is why DecomposedForm tests for
    // that itself.
    for (const QChar c : text)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

// The character's compatibility decomposition, with its accents taken off from the last until
// what is left composes into Latin-1 ("ǘ" is "ü", "ő" is "o", "ﬁ" is "fi").
std::optional<QString> DecomposedForm(char32_t c)
{
    // "ǘ" comes apart into "u", diaeresis and acute. Whole it composes back to "ǘ", which is not
    // Latin-1; without the acute it composes to "ü", which is returned.
    QString parts = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KD);
    for (;;) {
        const QString composed = parts.normalized(QString::NormalizationForm_C);
        if (!composed.isEmpty() && AllLatin1(composed))
            return composed;
        // The first character is never removed, so a letter of another script runs out of marks
        // and has no form. Each round takes one mark away, which ends the loop.
        qsizetype mark = parts.size() - 1;
        while (mark > 0 && !parts.at(mark).isMark())
            --mark;
        if (mark <= 0)
            return std::nullopt;
        parts.remove(mark, 1);
    }
}

// The fields already watched, and those that take no comma.
const char *const kWatched = "tavrickLatin1Watched";
const char *const kCommaFree = "tavrickCommaFree";

bool IsCommaFree(const QWidget *field)
{
    // A property that was never set reads as false, so an unmarked field keeps its commas. It is
    // read at each change, so a field may also be marked after the guard has connected it.
    return field->property(kCommaFree).toBool();
}

// The text in its Latin-1 form, and in a comma-free field its commas in blanks (true when it
// had any).
bool KeepCommaFree(const QWidget *field, QString &text)
{
    if (!IsCommaFree(field) || !text.contains(QLatin1Char(',')))
        return false;
    // One blank for each comma keeps the length, so GuardLineEdit can work out the caret without
    // regard to commas.
    text.replace(QLatin1Char(','), QLatin1Char(' '));
    return true;
}

bool InFileDialog(const QWidget *widget)
{
    for (const QWidget *at = widget; at; at = at->parentWidget())
        if (qobject_cast<const QFileDialog *>(at))
            return true;
    return false;
}

void Tell(QWidget *field, const QString &leftOut, bool commas)
{
    QStringList notices;
    if (!leftOut.isEmpty())
        notices << Latin1LeftOutNotice(leftOut);
    if (commas)
        notices << CommaKeptAsBlankNotice();
    if (!notices.isEmpty())
        QToolTip::showText(field->mapToGlobal(QPoint(0, field->height())), notices.join(QLatin1Char('\n')),
                           field);
}

void GuardLineEdit(QLineEdit *edit)
{
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString &text) {
        Latin1Typed typed = ToLatin1Typed(text);
        // Commas are looked for after the conversion, since a full-width comma (U+FF0C) has only
        // then become a plain one.
        const bool commas = KeepCommaFree(edit, typed.text);
        // This ends the recursion: setText below emits textChanged again, and that inner call
        // finds nothing left to change.
        if (typed.text == text)
            return;
        // The caret stays after what was before it.
        const qsizetype caret = ToLatin1Typed(text.left(edit->cursorPosition())).text.size();
        // setText puts the caret at the end, so it is set again afterwards: in "a…b" with the
        // caret at 2, the part before it becomes "a..." and the caret goes to 4.
        edit->setText(typed.text);
        edit->setCursorPosition(static_cast<int>(caret));
        Tell(edit, typed.leftOut, commas);
    });
}

// Each change of the document, as it is made, typed or pasted.
void GuardDocument(QWidget *field, QTextDocument *document)
{
    QObject::connect(document, &QTextDocument::contentsChange, field,
                     [field, document](int from, int, int added) {
        QTextCursor cursor(document);
        cursor.setPosition(from);
        // The count of added characters can take in the document's closing separator, so the end
        // is held to the last position a cursor can have.
        cursor.setPosition(std::min(from + added, document->characterCount() - 1),
                           QTextCursor::KeepAnchor);
        // Line breaks come out as paragraph separators, which stay what they are.
        const QString text = cursor.selectedText();
        QString leftOut;
        bool commas = false;
        // Going backwards keeps the positions still to come valid when a replacement is longer or
        // shorter than the character, as "..." is for an ellipsis.
        for (qsizetype i = text.size(); i-- > 0;) {
            char32_t c = text.at(i).unicode();
            qsizetype length = 1;
            // A character beyond U+FFFF takes two positions; i moves to the first, so that both
            // are replaced together.
            if (text.at(i).isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate()) {
                c = QChar::surrogateToUcs4(text.at(i - 1), text.at(i));
                --i;
                length = 2;
            }
            const bool comma = c == U',' && IsCommaFree(field);
            if ((c <= 0xFF && !comma) || c == QChar::ParagraphSeparator)
                continue;
            Latin1Typed typed = ToLatin1Typed(text.mid(i, length));
            commas = KeepCommaFree(field, typed.text) || commas;
            leftOut.prepend(typed.leftOut);
            QTextCursor at(document);
            at.setPosition(from + static_cast<int>(i));
            at.setPosition(from + static_cast<int>(i + length), QTextCursor::KeepAnchor);
            // The insertion replaces the selected character, or just removes it when the text is
            // empty. It emits contentsChange from within, where the new text needs no change and
            // brings up no notice.
            at.insertText(typed.text);
        }
        // These characters have no form, so converting them again only drops the repeats: "ЖЯЖ" is
        // told as "ЖЯ".
        Tell(field, ToLatin1Typed(leftOut).leftOut, commas);
    });
}

} // namespace

std::optional<QString> Latin1FormOf(char32_t character)
{
    if (character <= 0xFF)
        return QString(QChar(static_cast<char16_t>(character)));
    if (std::optional<QString> form = TableForm(character))
        return form;
    return DecomposedForm(character);
}

Latin1Typed ToLatin1Typed(const QString &text)
{
    Latin1Typed typed;
    typed.text.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        if (std::optional<QString> form = Latin1FormOf(c)) {
            typed.text += *form;
            continue;
        }
        const QString character = QString::fromUcs4(&c, 1);
        if (!typed.leftOut.contains(character))
            typed.leftOut += character;
    }
    return typed;
}

QString Latin1LeftOutNotice(const QString &leftOut)
{
    return QStringLiteral("Left out: %1\nThe program's files cannot hold it.").arg(leftOut);
}

void MarkCommaFreeField(QWidget *field)
{
    field->setProperty(kCommaFree, true);
}

QString CommaKeptAsBlankNotice()
{
    return QStringLiteral("A comma is kept as a blank: the program's files cannot hold it here.");
}

void Latin1InputGuard::Install(QCoreApplication &application)
{
    // The application owns the guard as its parent, and a filter set on it sees the events of the
    // objects on its thread.
    application.installEventFilter(new Latin1InputGuard(&application));
}

bool Latin1InputGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Polish || watched->property(kWatched).toBool())
        return false;
    auto *field = qobject_cast<QWidget *>(watched);
    if (!field || InFileDialog(field))
        return false;
    // The line edits inside spin boxes and editable combo boxes are widgets of their own and are
    // caught here too.
    if (auto *edit = qobject_cast<QLineEdit *>(field)) {
        GuardLineEdit(edit);
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(field)) {
        GuardDocument(plain, plain->document());
    } else if (auto *rich = qobject_cast<QTextEdit *>(field)) {
        GuardDocument(rich, rich->document());
    } else {
        return false;
    }
    field->setProperty(kWatched, true);
    return false;
}
