/*
 * Edits an address and a port as plain text: OnInitDialog copies the caller's strings into the
 * edits and accept copies them back trimmed, so Cancel leaves them as they were.
 */
#include "ui/setup/dialogs/dlgtcpipsettings.h"

#include "widgets/dialogtemplate.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace {

// An IPv4 address as an address control takes it: four numbers of at most three digits.
const QRegularExpression kAddressPattern(
    QStringLiteral("^$|^(\\d{1,3})(\\.\\d{0,3}){0,3}$"));

} // namespace

CDlgTcpIpSettings::CDlgTcpIpSettings(QWidget *parent)
    : CModalDialog(parent), m_addressEdit(new QLineEdit(this)), m_portEdit(new QLineEdit(this))
{
    setObjectName(ControlName(kDialogId));
    setWindowTitle(QStringLiteral("TCP/IP Settings"));
    DialogTemplate dialog(this, 186, 96);
    dialog.AddText(QStringLiteral("Enter IP Address to Connect To"), 10, 8, 166, 10);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    dialog.AddText(QStringLiteral("IP Address:"), 10, 26, 50, 10, right);
    dialog.Add(m_addressEdit, kAddressEdit, 64, 24, 100, 13);
    // The pattern has to match unfinished input too, so a dot may be followed by no digits: 10.
    // passes and waits for the next number, while 1921 is blocked at its fourth digit. An edit
    // does not own its validator, so the edit is also made its parent and frees it.
    m_addressEdit->setValidator(new QRegularExpressionValidator(kAddressPattern, m_addressEdit));
    dialog.AddText(QStringLiteral("IP Port:"), 10, 46, 50, 10, right);
    dialog.Add(m_portEdit, kPortEdit, 64, 44, 50, 13);
    m_portEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_portEdit));
    auto *ok = dialog.Add(new QPushButton(QStringLiteral("OK"), this), 1, 32, 72, 50, 14);
    auto *cancel = dialog.Add(new QPushButton(QStringLiteral("Cancel"), this), 2, 104, 72, 50, 14);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CDlgTcpIpSettings::accept);
    connect(cancel, &QPushButton::clicked, this, &CDlgTcpIpSettings::reject);
}

void CDlgTcpIpSettings::OnInitDialog()
{
    m_addressEdit->setText(m_strAddress);
    m_portEdit->setText(m_strPort);
}

void CDlgTcpIpSettings::accept()
{
    // No text is refused here: either one can come back empty, and the port is handed over as
    // text, not as a number.
    m_strAddress = m_addressEdit->text().trimmed();
    m_strPort = m_portEdit->text().trimmed();
    CModalDialog::accept();
}
