#pragma once

#include <QDialog>

#include <functional>

class QLabel;

// "Status": a small modeless window with one line of text, shown while the upload server is
// connected. OK and Cancel only close it.
class CDlgStatus : public QDialog
{
public:
    static constexpr int kDialogId = 223;
    static constexpr int kText = 1296;

    explicit CDlgStatus(QWidget *parent = nullptr);

    void SetText(const QString &text);
    QString Text() const;

private:
    QLabel *m_text;
};

// Runs the connect on a thread of its own while the window's thread shows the "Status" window
// with "Connecting..." and goes on serving its events (the connect's boxes among them), the
// window modal so that no other command runs meanwhile; its result once it has ended. Closing
// the window (OK, Cancel, Escape or its close button) gives the connect up: `giveUp` is called
// once, which ends the connect's wait, and the result is false. A connect is bounded by its
// time-outs.
bool ConnectWithStatusWindow(const std::function<bool()> &connect,
                             const std::function<void()> &giveUp, QWidget *parent);
