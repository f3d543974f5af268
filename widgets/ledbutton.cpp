/*
 * Draws one of two icons centred in the widget, with a single-shot timer that falls back to state
 * 0.
 */
#include "widgets/ledbutton.h"

#include "resources/images.h"

#include <QPainter>

CLedButton::CLedButton(QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    m_returnTimer.setSingleShot(true);
    connect(&m_returnTimer, &QTimer::timeout, this, [this] { ShowState(0); });
}

void CLedButton::SetStateIcons(int stateOffIcon, int stateOnIcon)
{
    m_icons[0] = LoadIconResource(stateOffIcon);
    m_icons[1] = LoadIconResource(stateOnIcon);
    update();
}

void CLedButton::SetReturnTimer(int milliseconds)
{
    m_returnTimer.setInterval(milliseconds);
}

// Any non-zero state counts as 1. Starting a running timer restarts it, so repeated calls prolong
// the light.
void CLedButton::ShowState(int state)
{
    m_state = state != 0 ? 1 : 0;
    update();
    if (m_state != 0 && m_returnTimer.interval() > 0)
        m_returnTimer.start();
}

// Follows the state 0 icon alone, or 16 by 16 while that is null.
QSize CLedButton::sizeHint() const
{
    return m_icons[0].isNull() ? QSize(16, 16) : m_icons[0].size();
}

void CLedButton::paintEvent(QPaintEvent *)
{
    const QPixmap &icon = m_icons[m_state];
    if (icon.isNull())
        return;
    QPainter painter(this);
    const QPoint at((width() - icon.width()) / 2, (height() - icon.height()) / 2);
    painter.drawPixmap(at, icon);
}
