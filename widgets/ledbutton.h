#pragma once

#include <QAbstractButton>
#include <QPixmap>
#include <QTimer>

// An indicator light: a picture for each of its two states, and a return timer that puts it
// back to state 0 a set time after it was shown in another state, so that one call makes one
// blink. It takes no input of its own.
class CLedButton : public QAbstractButton
{
public:
    explicit CLedButton(QWidget *parent = nullptr);

    // The program's icons for state 0 and state 1.
    void SetStateIcons(int stateOffIcon, int stateOnIcon);
    // 0: the light stays in the state it is shown in.
    void SetReturnTimer(int milliseconds);
    void ShowState(int state);
    int GetState() const { return m_state; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_icons[2];
    int m_state = 0;
    QTimer m_returnTimer;
};
