#pragma once

#include "widgets/modaldialog.h"

class QLabel;
class QLineEdit;

// "Upload Settings": the account on the results upload server. The server field shows the
// stored server (the default one when none is stored) and stays disabled, and the server's
// address stays hidden, until the operator presses Ctrl+I. OK stores the settings trimmed of
// blanks; an empty user name or password is refused with a warning and the focus goes to that
// field. Cancel stores nothing.
class CDlgUploadSettings : public CModalDialog
{
public:
    static constexpr int kDialogId = 218;
    static constexpr int kServerEdit = 1267;
    static constexpr int kServerIpEdit = 1268;
    static constexpr int kPasswordEdit = 1269;
    static constexpr int kUserEdit = 1270;
    static constexpr int kServerIpLabel = 1292;

    explicit CDlgUploadSettings(QWidget *parent = nullptr);

    QLineEdit *m_server;
    QLineEdit *m_serverIp;
    QLabel *m_serverIpLabel;
    QLineEdit *m_user;
    QLineEdit *m_password;

    void accept() override;

protected:
    void OnInitDialog() override;
    void keyPressEvent(QKeyEvent *event) override;
};
