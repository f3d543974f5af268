/*
 * Asks for one name and hands it to MakeNewAssignment along with the race data's default track
 * length. The result decides whether the dialog ends: only Made reaches the base class's accept.
 */
#include "ui/dialogs/dlgnewassignment.h"

#include "ui/dialogs/uppercaseedit.h"
#include "backoffice/newassignment.h"
#include "engine/racedata.h"
#include "platform/qt/latin1input.h"
#include "widgets/dialogtemplate.h"

#include <QLineEdit>
#include <QPushButton>

CDlgNewAssignment::CDlgNewAssignment(CRaceData &race, QWidget *parent)
    : CModalDialog(parent), m_race(race), m_name(new QLineEdit(this))
{
    setObjectName(ControlName(kDialogId));
    setWindowTitle(QStringLiteral("New Assignment"));
    DialogTemplate dialog(this, 187, 48);
    dialog.AddText(QStringLiteral("New Assignment"), 7, 7, 100, 8);
    dialog.Add(m_name, kNameEdit, 7, 19, 116, 12);
    MakeUpperCaseEdit(m_name);
    // The list's name is the session's name in its results files, whose fields hold no comma.
    MarkCommaFreeField(m_name);
    auto *ok = dialog.Add(new QPushButton(QStringLiteral("OK"), this), 1, 130, 7, 50, 14);
    auto *cancel = dialog.Add(new QPushButton(QStringLiteral("Cancel"), this), 2, 130, 26, 50, 14);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CDlgNewAssignment::accept);
    connect(cancel, &QPushButton::clicked, this, &CDlgNewAssignment::reject);
}

void CDlgNewAssignment::OnInitDialog()
{
    m_name->setFocus();
}

void CDlgNewAssignment::accept()
{
    // The name is passed on as typed, without trimming, one Latin-1 byte per character.
    const std::string name = m_name->text().toLatin1().toStdString();
    // The track length is read when OK is pressed, so a value changed while the dialog was open
    // counts.
    if (MakeNewAssignment(name, m_race.m_defaultTrackLength) != NewAssignmentResult::Made) {
        m_name->setFocus();
        // Returning before the base accept keeps the dialog open with the refused name still in
        // the edit, ready to be corrected.
        return;
    }
    CModalDialog::accept();
}
