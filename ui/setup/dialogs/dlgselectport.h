#pragma once

#include "widgets/modaldialog.h"

class QListWidget;

// "Select Port": the operator picks a COM port from those present on the machine. The caller
// sets m_nPort to the current setting, runs the dialog and on OK reads m_nPort back; a number
// of 0 or less means no port was chosen. Cancel leaves the number as it was set.
class CDlgSelectPort : public CModalDialog
{
public:
    static constexpr int kDialogId = 144;
    static constexpr int kPortList = 1044;

    explicit CDlgSelectPort(QWidget *parent = nullptr);

    int m_nPort = 0;
    QListWidget *m_portList;

    void accept() override;

protected:
    void OnInitDialog() override;
};
