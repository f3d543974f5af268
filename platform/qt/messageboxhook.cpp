/*
 * Shows the platform's message boxes with QMessageBox and gives the button pressed back as an ID
 * code. Qt's widgets belong to the application's thread, so requests from other threads are handed
 * over to its loop. Without an application object no box is shown: an asked box gets its default
 * answer and a posted one is dropped.
 */
#include "platform/qt/messageboxhook.h"

#include "platform/messagebox.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>

namespace {

int ShowQtBox(const MessageBoxRequest &request)
{
    QMessageBox box;
    box.setWindowTitle(QString::fromLatin1(request.caption));
    box.setText(QString::fromLatin1(request.text));
    switch (request.icon) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    case MB_ICONNONE: break;
    }
    switch (request.buttons) {
    case MB_OK: box.setStandardButtons(QMessageBox::Ok); break;
    case MB_OKCANCEL: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MB_YESNO: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case MB_YESNOCANCEL:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    case QMessageBox::Cancel: return IDCANCEL;
    // Closing a box that has only OK counts as pressing it.
    default: return IDOK;
    }
}

} // namespace

void InstallQtMessageBoxHook()
{
    SetMessageBoxHook([](const MessageBoxRequest &request) {
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return DefaultMessageBoxAnswer(request.buttons);
        // A blocking call queued to the caller's own thread would deadlock, so the box is shown
        // directly.
        if (QThread::currentThread() == app->thread())
            return ShowQtBox(request);
        int answer = DefaultMessageBoxAnswer(request.buttons);
        // Capturing by reference holds because this thread waits until the box is answered.
        QMetaObject::invokeMethod(app, [&] { answer = ShowQtBox(request); },
                                  Qt::BlockingQueuedConnection);
        return answer;
    });
    SetPostedMessageBoxHook([](const MessageBoxRequest &request) {
        // The request is copied, since the poster goes on before the box is shown.
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [request] { ShowQtBox(request); }, Qt::QueuedConnection);
    });
}
