#include "ui/main/dialogs/dlgstatus.h"

#include "widgets/dialogtemplate.h"
#include "widgets/uiutilities.h"

#include <QLabel>
#include <QPushButton>

#include <atomic>
#include <chrono>
#include <thread>

CDlgStatus::CDlgStatus(QWidget *parent) : QDialog(parent), m_text(new QLabel(this))
{
    setObjectName(ControlName(kDialogId));
    setWindowTitle(QStringLiteral("Status"));
    DialogTemplate dialog(this, 142, 54);
    dialog.Add(m_text, kText, 7, 9, 128, 16);
    auto *ok = dialog.Add(new QPushButton(QStringLiteral("OK"), this), 1, 17, 33, 50, 14);
    auto *cancel = dialog.Add(new QPushButton(QStringLiteral("Cancel"), this), 2, 75, 33, 50, 14);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CDlgStatus::accept);
    connect(cancel, &QPushButton::clicked, this, &CDlgStatus::reject);
}

void CDlgStatus::SetText(const QString &text)
{
    m_text->setText(text);
}

QString CDlgStatus::Text() const
{
    return m_text->text();
}

bool ConnectWithStatusWindow(const std::function<bool()> &connect,
                             const std::function<void()> &giveUp, QWidget *parent)
{
    CDlgStatus status(parent);
    status.SetText(QStringLiteral("Connecting..."));
    // The window's events are served while the connect runs, but no command may reach the
    // connection meanwhile: the window takes the input of the program.
    status.setWindowModality(Qt::ApplicationModal);
    bool givenUp = false;
    QObject::connect(&status, &QDialog::finished, &status, [&givenUp, &giveUp] {
        if (givenUp)
            return;
        givenUp = true;
        if (giveUp)
            giveUp();
    });
    status.show();
    std::atomic<bool> done{false};
    bool connected = false;
    std::thread worker([&] {
        connected = connect();
        done = true;
    });
    // A connect given up ends within a poll of its wait.
    while (!done) {
        PumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    worker.join();
    return connected && !givenUp;
}
