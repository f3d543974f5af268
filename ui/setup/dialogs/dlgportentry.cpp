/*
 * Asks for one number in a modal dialog: DoDataExchange copies m_nPort into the edit when the
 * dialog opens and reads it back from the edit on OK.
 */
#include "ui/setup/dialogs/dlgportentry.h"

#include "platform/messagebox.h"
#include "widgets/dialogtemplate.h"

#include <QLineEdit>
#include <QPushButton>

CDlgPortEntry::CDlgPortEntry(QWidget *parent)
    : CModalDialog(parent), m_portEdit(new QLineEdit(this))
{
    setObjectName(ControlName(kDialogId));
    setWindowTitle(QStringLiteral("Lumora Broadcast"));
    DialogTemplate dialog(this, 150, 58);
    dialog.AddText(QStringLiteral("Port:"), 10, 12, 30, 12, Qt::AlignRight | Qt::AlignVCenter);
    dialog.Add(m_portEdit, kPortEdit, 44, 12, 60, 12);
    auto *ok = dialog.Add(new QPushButton(QStringLiteral("OK"), this), 1, 18, 36, 50, 14);
    auto *cancel = dialog.Add(new QPushButton(QStringLiteral("Cancel"), this), 2, 82, 36, 50, 14);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CDlgPortEntry::accept);
    connect(cancel, &QPushButton::clicked, this, &CDlgPortEntry::reject);
}

void CDlgPortEntry::OnInitDialog()
{
    DoDataExchange(false);
}

void CDlgPortEntry::accept()
{
    // A refused text skips the base accept, which is the call that ends the dialog.
    if (DoDataExchange(true))
        CModalDialog::accept();
}

bool CDlgPortEntry::DoDataExchange(bool save)
{
    if (!save) {
        m_portEdit->setText(QString::number(m_nPort));
        return true;
    }
    bool number = false;
    // Base 10 is fixed, so 010 reads as 10; an empty text, 80a or a number too large for an int
    // sets the flag to false.
    const int port = m_portEdit->text().trimmed().toInt(&number, 10);
    if (!number) {
        ShowMessageBox("Please enter an integer.", "Tavrick", MB_OK, MB_ICONWARNING);
        // m_nPort is still untouched here, and with the whole text selected the next typing
        // replaces it.
        m_portEdit->setFocus();
        m_portEdit->selectAll();
        return false;
    }
    m_nPort = port;
    return true;
}
