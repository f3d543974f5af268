#pragma once

#include "widgets/modaldialog.h"

class QLineEdit;

// The TCP port of the viewer server or of the RMonitor server, entered by the operator. The
// caller sets m_nPort, runs the dialog and on OK takes the new value.
class CDlgPortEntry : public CModalDialog
{
public:
    static constexpr int kDialogId = 167;
    static constexpr int kPortEdit = 1130;

    explicit CDlgPortEntry(QWidget *parent = nullptr);

    int m_nPort = 0;
    QLineEdit *m_portEdit;

    // Takes the edit's number into m_nPort; a text that is not a whole number is refused with
    // a message and the dialog stays open.
    void accept() override;

protected:
    void OnInitDialog() override;

private:
    bool DoDataExchange(bool save);
};
