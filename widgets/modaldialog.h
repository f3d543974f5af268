#pragma once

#include <QDialog>

class QShowEvent;

// A dialog that sets itself up when it is first shown, as a modal dialog does when it runs:
// between construction and the run the caller sets the members it starts from.
class CModalDialog : public QDialog
{
public:
    using QDialog::QDialog;

protected:
    virtual void OnInitDialog() = 0;

    void showEvent(QShowEvent *event) override
    {
        if (!m_initialised) {
            m_initialised = true;
            OnInitDialog();
        }
        QDialog::showEvent(event);
    }

private:
    bool m_initialised = false;
};
