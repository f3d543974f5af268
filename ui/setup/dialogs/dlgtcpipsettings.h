#pragma once

#include "widgets/modaldialog.h"

#include <QString>

class QLineEdit;

// "TCP/IP Settings": the address and port of a decoder on the network. The caller presets the
// two texts, runs the dialog and on OK reads them back.
class CDlgTcpIpSettings : public CModalDialog
{
public:
    static constexpr int kDialogId = 189;
    static constexpr int kAddressEdit = 1227;
    static constexpr int kPortEdit = 1228;

    explicit CDlgTcpIpSettings(QWidget *parent = nullptr);

    QString m_strAddress;
    QString m_strPort;
    QLineEdit *m_addressEdit;
    QLineEdit *m_portEdit;

    void accept() override;

protected:
    void OnInitDialog() override;
};
