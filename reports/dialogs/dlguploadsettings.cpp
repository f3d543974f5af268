#include "reports/dialogs/dlguploadsettings.h"

#include "platform/messagebox.h"
#include "reports/ftp/ftpsettings.h"
#include "widgets/dialogtemplate.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QString Text(const std::string &latin1)
{
    // Latin-1 maps each byte to one character, so stored text comes back from Latin1 byte for byte
    // if left unedited. Typed characters outside Latin-1 do not survive the way back.
    return QString::fromLatin1(latin1.data(), static_cast<qsizetype>(latin1.size()));
}

std::string Latin1(const QLineEdit *edit)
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
    DialogTemplate dialog(this, 186, 96);
    dialog.AddText(QStringLiteral("Server Name:"), 7, 9, 60, 8);
    dialog.Add(m_server, kServerEdit, 72, 7, 106, 12);
    dialog.Add(m_serverIpLabel, kServerIpLabel, 7, 25, 62, 8);
    dialog.Add(m_serverIp, kServerIpEdit, 72, 23, 106, 12);
    dialog.AddText(QStringLiteral("Username:"), 7, 41, 60, 8);
    dialog.Add(m_user, kUserEdit, 72, 39, 106, 12);
    dialog.AddText(QStringLiteral("Password:"), 7, 57, 60, 8);
    dialog.Add(m_password, kPasswordEdit, 72, 55, 106, 12);
    // Only the display is masked; text() still returns the real password to accept.
    m_password->setEchoMode(QLineEdit::Password);
    auto *ok = dialog.Add(new QPushButton(QStringLiteral("OK"), this), 1, 38, 76, 50, 14);
    auto *cancel = dialog.Add(new QPushButton(QStringLiteral("Cancel"), this), 2, 98, 76, 50, 14);
    // Enter in a field then acts as OK.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CDlgUploadSettings::accept);
    connect(cancel, &QPushButton::clicked, this, &CDlgUploadSettings::reject);
    m_server->setEnabled(false);
    m_serverIp->hide();
    m_serverIpLabel->hide();
}

void CDlgUploadSettings::OnInitDialog()
{
    const FtpServerSettings settings = UploadSettingsForDialog();
    m_server->setText(Text(settings.server));
    m_serverIp->setText(Text(settings.serverIp));
    m_user->setText(Text(settings.user));
    m_password->setText(Text(settings.password));
}

void CDlgUploadSettings::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_I && event->modifiers() == Qt::ControlModifier) {
        m_server->setEnabled(true);
        m_serverIp->show();
        m_serverIpLabel->show();
        return;
    }
    CModalDialog::keyPressEvent(event);
}

void CDlgUploadSettings::accept()
{
    FtpServerSettings settings;
    settings.server = Latin1(m_server);
    // Read even while hidden: the field then still holds what OnInitDialog put there, so the
    // stored address is passed back unchanged.
    settings.serverIp = Latin1(m_serverIp);
    settings.user = Latin1(m_user);
    settings.password = Latin1(m_password);
    const UploadSettingsProblem problem = StoreUploadSettings(settings);
    if (problem == UploadSettingsProblem::None) {
        // The base class closes the dialog, so it is called only after the settings were stored;
        // otherwise the entries stay open for correction.
        CModalDialog::accept();
        return;
    }
    ShowMessageBox(UploadSettingsMessage(problem), "Tavrick", MB_OK, MB_ICONWARNING);
    // The focus moves to the field that is empty; for another problem it is left alone.
    if (problem == UploadSettingsProblem::EmptyUser)
        m_user->setFocus();
    else if (problem == UploadSettingsProblem::EmptyPassword)
        m_password->setFocus();
}
