#pragma once

#include "widgets/modaldialog.h"

class QLabel;
class QLineEdit;

// "Upload Settings": the results upload server's name, user name and password. The server
// field is off and its address hidden until Ctrl+I; OK stores the three (trimmed, the
// password protected) unless the user name or the password is empty, which is told with a
// warning and the field focused.
class CDlgUploadSettings : public CModalDialog
{
public:
    static constexpr int kDialogId = 218;
    static constexpr int kServer = 1267;
    static constexpr int kServerIp = 1268;
    static constexpr int kServerIpLabel = 1292;
    static constexpr int kUser = 1270;
    static constexpr int kPassword = 1269;

    explicit CDlgUploadSettings(QWidget *parent = nullptr);

    void accept() override;

protected:
    void OnInitDialog() override;

private:
    // Ctrl+I: the server's name and address can be changed.
    void ShowServerFields();

    QLineEdit *m_server;
    QLineEdit *m_serverIp;
    QLabel *m_serverIpLabel;
    QLineEdit *m_user;
    QLineEdit *m_password;
};
