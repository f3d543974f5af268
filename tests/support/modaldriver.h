#pragma once

#include "tests/support/patience.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <chrono>
#include <functional>

// Acts on the next modal dialog of the type once it runs, from inside the event loop its exec()
// waits in, as the operator would; the dialog is rejected afterwards when the action left it
// open, so that no test waits on it. A dialog that has not come within the time fails the test.
template <class Dialog>
void WhenModal(std::function<void(Dialog &dialog)> act,
               std::chrono::milliseconds within = kPatience)
{
    auto *poll = new QTimer;
    const auto deadline = std::chrono::steady_clock::now() + within;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act, deadline] {
        auto *dialog = dynamic_cast<Dialog *>(QApplication::activeModalWidget());
        if (!dialog && std::chrono::steady_clock::now() < deadline)
            return;
        poll->stop();
        poll->deleteLater();
        if (!dialog) {
            ADD_FAILURE() << "no modal dialog of the type came";
            return;
        }
        act(*dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    poll->start(5);
}
