/*
 * Lets the operator edit the race data's HTML notes before an export. OnInitDialog copies the
 * stored text into the edit, and accept writes it back before closing with OK. The store holds
 * Latin-1 bytes with CR LF line ends and the edit uses bare LF, so each direction converts. The
 * race mutex is held just for the string copy, never while the operator types.
 */
#include "ui/timing/dialogs/dlghtmlnotes.h"

#include "engine/racedata.h"
#include "widgets/dialogtemplate.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include <mutex>

CDlgHtmlNotes::CDlgHtmlNotes(CRaceData &race, QWidget *parent)
    : CModalDialog(parent), m_editNotes(new QPlainTextEdit(this)), m_race(race)
{
    setObjectName(ControlName(kDialogId));
    setWindowTitle(QStringLiteral("HTML Notes"));
    DialogTemplate dialog(this, 186, 62);
    // Multi-line, scrolled sideways rather than wrapped; Enter starts a new line.
    m_editNotes->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_editNotes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    dialog.Add(m_editNotes, kNotesEdit, 7, 16, 172, 22);
    dialog.AddText(QStringLiteral("Enter Notes and Press OK to Export"), 7, 5, 172, 9);
    auto *ok = dialog.Add(new QPushButton(QStringLiteral("OK"), this), 1, 38, 42, 50, 14);
    auto *cancel = dialog.Add(new QPushButton(QStringLiteral("Cancel"), this), 2, 98, 42, 50, 14);
    ok->setDefault(true);
    // Without auto-default a focused button does not take over Enter, so OK stays the default.
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &CDlgHtmlNotes::accept);
    connect(cancel, &QPushButton::clicked, this, &CDlgHtmlNotes::reject);
}

void CDlgHtmlNotes::OnInitDialog()
{
    std::string notes;
    {
        // Copied under the lock, converted after it is released.
        std::lock_guard lock(m_race.Mutex());
        notes = m_race.m_strHtmlNotes;
    }
    QString text = QString::fromLatin1(notes.data(), static_cast<qsizetype>(notes.size()));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_editNotes->setPlainText(text);
}

void CDlgHtmlNotes::accept()
{
    QString text = m_editNotes->toPlainText();
    // toPlainText separates lines with a bare LF, so "A", LF, "B" grows from three characters to
    // four here.
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    const QByteArray latin1 = text.toLatin1();
    {
        std::lock_guard lock(m_race.Mutex());
        m_race.m_strHtmlNotes.assign(latin1.constData(), static_cast<std::size_t>(latin1.size()));
    }
    CModalDialog::accept();
}

bool RunHtmlNotesDialog(CRaceData &race)
{
    CDlgHtmlNotes dialog(race);
    return dialog.exec() == QDialog::Accepted;
}
