/*
 * Steps a number whose only store is the buddy's text. An arrow click reaches Step, which reads
 * the position through GetPos, adds the delta, clamps the sum and writes it back; without a buddy
 * it does nothing.
 */
#include "widgets/updownctrl.h"

#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

CUpDownCtrl::CUpDownCtrl(QWidget *parent)
    : QWidget(parent), m_up(new QToolButton(this)), m_down(new QToolButton(this))
{
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton *button : {m_up, m_down}) {
        button->setAutoRepeat(true);
        // Clicking an arrow leaves the keyboard focus where it was.
        button->setFocusPolicy(Qt::NoFocus);
    }
    setFocusPolicy(Qt::NoFocus);
    connect(m_up, &QToolButton::clicked, this, [this] { StepUp(); });
    connect(m_down, &QToolButton::clicked, this, [this] { StepDown(); });
}

void CUpDownCtrl::SetRange(int lower, int upper)
{
    m_lower = lower;
    m_upper = upper;
}

int CUpDownCtrl::Clamp(int value) const
{
    // std::clamp needs its bounds in order, so a range from 100 to 0 is clamped between 0 and 100.
    return std::clamp(value, std::min(m_lower, m_upper), std::max(m_lower, m_upper));
}

int CUpDownCtrl::GetPos() const
{
    bool number = false;
    const int value = m_buddy ? m_buddy->text().toInt(&number) : 0;
    // Text that is no whole number counts as the lower end; 250 in a range of 0 to 100 reads as
    // 100.
    return Clamp(number ? value : m_lower);
}

void CUpDownCtrl::Step(int delta)
{
    if (!m_buddy)
        return;
    const int next = Clamp(GetPos() + delta);
    const QString text = QString::number(next);
    if (m_buddy->text() != text)
        m_buddy->setText(text);
}

void CUpDownCtrl::resizeEvent(QResizeEvent *)
{
    const int half = height() / 2;
    m_up->setGeometry(0, 0, width(), half);
    // The lower button takes the odd pixel: a height of 21 splits into 10 and 11.
    m_down->setGeometry(0, half, width(), height() - half);
}
