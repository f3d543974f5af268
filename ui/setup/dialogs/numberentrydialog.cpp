/*
 * Builds a one-edit dialog from a Layout that the derived classes fill in: OnInitDialog shows the
 * option's value in effect, and accept passes the text through LeadingNumber to the option.
 */
#include "ui/setup/dialogs/numberentrydialog.h"

#include "engine/texthelpers.h"
#include "widgets/dialogtemplate.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

// Only the reference to the option is kept, so the option must outlive the dialog; the rest of the
// layout is used up here and may be a temporary.
CNumberEntryDialog::CNumberEntryDialog(const Layout &layout, QWidget *parent)
    : CModalDialog(parent), m_edit(new QLineEdit(this)), m_option(layout.option)
{
    setObjectName(ControlName(layout.dialogId));
    setWindowTitle(QString::fromLatin1(layout.caption));
    // The warning takes the space from 32 to 62, so the buttons start at 70 with it and at 40
    // without.
    const int height = layout.warning ? 92 : 62;
    DialogTemplate dialog(this, 186, height);
    dialog.Add(m_edit, layout.editId, 40, 12, 60, 13);
    if (layout.digitsOnly)
        m_edit->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[0-9]*")), m_edit));
    dialog.AddText(QString::fromLatin1(layout.unit), 106, 14, 60, 10);
    if (layout.warning)
        dialog.AddText(QString::fromLatin1(layout.warning), 10, 32, 166, 30);
    auto *ok = dialog.Add(new QPushButton(QStringLiteral("OK"), this), 1, 32, height - 22, 50, 14);
    auto *cancel =
        dialog.Add(new QPushButton(QStringLiteral("Cancel"), this), 2, 104, height - 22, 50, 14);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CNumberEntryDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &CNumberEntryDialog::reject);
}

void CNumberEntryDialog::OnInitDialog()
{
    m_edit->setText(QString::number(m_option.InEffect()));
    m_edit->selectAll();
    m_edit->setFocus();
}

void CNumberEntryDialog::accept()
{
    // The option is set on each OK, even when the text was not changed.
    m_option.Set(LeadingNumber(m_edit->text().toLatin1().toStdString()));
    CModalDialog::accept();
}
