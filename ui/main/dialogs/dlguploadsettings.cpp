#include "ui/main/dialogs/dlguploadsettings.h"

#include "platform/messagebox.h"
#include "reports/ftp/ftpsettings.h"
#include "widgets/dialogtemplate.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>

namespace {

// The settings are byte strings read as Latin-1, one character for each byte. Passing the size
// converts the whole string instead of stopping at a zero byte.
QString Latin1(const std::string &text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The reverse of Latin1 for characters in that set: an é in the field comes back as the single
// byte 0xE9, not as two UTF-8 bytes.
std::string Bytes(const QLineEdit *edit)
{
    return edit->text().toLatin1().toStdString();
}

} // namespace

CDlgUploadSettings::CDlgUploadSettings(QWidget *parent)
    : CModalDialog(parent),
      m_server(new QLineEdit(this)),
      m_serverIp(new QLineEdit(this)),
      m_serverIpLabel(new QLabel(QStringLiteral("Server IP Address:"), this)),
      m_user(new QLineEdit(this)),
      m_password(new QLineEdit(this))
{
    setObjectName(ControlName(kDialogId));
    setWindowTitle(QStringLiteral("Upload Settings"));
    DialogTemplate dialog(this, 200, 98);
    dialog.AddText(QStringLiteral("Server Name:"), 7, 9, 62, 8);
    dialog.Add(m_server, kServer, 72, 7, 121, 12);
    dialog.Add(m_serverIpLabel, kServerIpLabel, 7, 25, 62, 8);
    dialog.Add(m_serverIp, kServerIp, 72, 23, 121, 12);
    dialog.AddText(QStringLiteral("Username:"), 7, 41, 62, 8);
    dialog.Add(m_user, kUser, 72, 39, 121, 12);
    dialog.AddText(QStringLiteral("Password:"), 7, 57, 62, 8);
    dialog.Add(m_password, kPassword, 72, 55, 121, 12);
    auto *ok = dialog.Add(new QPushButton(QStringLiteral("OK"), this), 1, 87, 77, 50, 14);
    auto *cancel = dialog.Add(new QPushButton(QStringLiteral("Cancel"), this), 2, 143, 77, 50, 14);
    m_password->setEchoMode(QLineEdit::Password);
    // Four numbers of at most three digits, as an address control takes them.
    m_serverIp->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^(\\d{1,3}(\\.\\d{1,3}){0,3})?$")), m_serverIp));
    // Locked or hidden, the server fields still hold text: OnInitDialog fills them and accept
    // reads them, so an untouched name and address are handed back with the rest.
    m_server->setEnabled(false);
    m_serverIp->hide();
    m_serverIpLabel->hide();
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CDlgUploadSettings::accept);
    connect(cancel, &QPushButton::clicked, this, &CDlgUploadSettings::reject);
    auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_I), this);
    connect(shortcut, &QShortcut::activated, this, &CDlgUploadSettings::ShowServerFields);
}

void CDlgUploadSettings::OnInitDialog()
{
    const FtpServerSettings settings = UploadSettingsForDialog();
    m_server->setText(Latin1(settings.server));
    m_serverIp->setText(Latin1(settings.serverIp));
    m_user->setText(Latin1(settings.user));
    m_password->setText(Latin1(settings.password));
}

void CDlgUploadSettings::ShowServerFields()
{
    m_server->setEnabled(true);
    m_serverIpLabel->show();
    m_serverIp->show();
}

void CDlgUploadSettings::accept()
{
    // The values are matched by position: server, address, user, password. All four are strings,
    // so a swapped pair would still compile.
    const UploadSettingsProblem problem = StoreUploadSettings(
        {Bytes(m_server), Bytes(m_serverIp), Bytes(m_user), Bytes(m_password)});
    if (problem == UploadSettingsProblem::None) {
        // The base class ends the dialog with the Accepted result that RunUploadSettings turns
        // into true.
        CModalDialog::accept();
        return;
    }
    ShowMessageBox(UploadSettingsMessage(problem), "Tavrick", MB_OK, MB_ICONWARNING);
    if (problem == UploadSettingsProblem::EmptyUser)
        m_user->setFocus();
    else
        m_password->setFocus();
}
