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

// Answers the next modal dialog of the type a command runs: once one is up (looked for every
// few milliseconds, for at most the tests' patience) the function gets it and must end it.
// Lives in the test, so that no answer is left waiting for another test's dialog.
template <class Dialog = QDialog>
class ModalAnswer
{
public:
    explicit ModalAnswer(std::function<void(Dialog &)> answer) : m_answer(std::move(answer))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget())) {
                m_timer.stop();
                m_answered = true;
                m_answer(*dialog);
            } else if (std::chrono::steady_clock::now() >= m_giveUp) {
                m_timer.stop();
            }
        });
        m_timer.start();
    }

    bool Answered() const { return m_answered; }

private:
    std::function<void(Dialog &)> m_answer;
    QTimer m_timer;
    std::chrono::steady_clock::time_point m_giveUp = std::chrono::steady_clock::now() + kPatience;
    bool m_answered = false;
};
