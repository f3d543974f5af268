#pragma once

#include <QObject>
#include <QString>

#include <optional>

class QCoreApplication;
class QWidget;

// The program's files hold Latin-1 text, and what the operator types must fit. Each character
// Latin-1 lacks is given its nearest Latin-1 form, the same wherever it is typed (a dash "-",
// curly quotes straight ones, "..." for the ellipsis, a letter without the accent Latin-1 has
// not); one that has none is left out, and the operator is told so at the field he typed it
// in. The text is changed in the field itself, so what he sees is what the files will hold.

// The nearest Latin-1 form of a character (the character itself when Latin-1 has it; it may
// be empty for an invisible one); nothing when there is none.
std::optional<QString> Latin1FormOf(char32_t character);

struct Latin1Typed
{
    // The text with every character in its Latin-1 form.
    QString text;
    // The characters that had none, each once, in the order typed.
    QString leftOut;
};

Latin1Typed ToLatin1Typed(const QString &text);

// What the field says of characters left out.
QString Latin1LeftOutNotice(const QString &leftOut);

// A field whose text goes into a field of the program's comma-separated files (a name, a
// note, a session name), which cannot hold a comma: the guard below turns a comma typed or
// pasted into it into the blank the files keep, and the field says so as it says what is left
// out.
void MarkCommaFreeField(QWidget *field);
// What such a field says of a comma it turned into a blank.
QString CommaKeptAsBlankNotice();

// Watches every line and text field of the application's windows (those of the system's own
// file dialogs aside) from the moment it is first shown, and puts what is typed or pasted into
// it in its Latin-1 form as above (and a comma-free field's commas in blanks), on the window's
// thread.
class Latin1InputGuard : public QObject
{
public:
    // Once, at the program's start (and by the tests of a window, as the program does).
    static void Install(QCoreApplication &application);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit Latin1InputGuard(QObject *parent) : QObject(parent) {}
};
