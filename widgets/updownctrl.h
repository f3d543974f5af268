#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

// A pair of arrow buttons that step the whole number in a buddy edit within a range. The range
// runs from its lower end to its upper end, and the up arrow moves towards the upper end, so a
// range whose upper end is the smaller number makes the up arrow lower the number. The buddy's
// text is the position: each step writes the new number into it, which the edit reports as
// any change of its text.
class CUpDownCtrl : public QWidget
{
public:
    explicit CUpDownCtrl(QWidget *parent = nullptr);

    void SetBuddy(QLineEdit *buddy) { m_buddy = buddy; }
    void SetRange(int lower, int upper);
    int GetPos() const;

    // One click of an arrow.
    void StepUp() { Step(m_upper >= m_lower ? 1 : -1); }
    void StepDown() { Step(m_upper >= m_lower ? -1 : 1); }


protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void Step(int delta);
    int Clamp(int value) const;

    QLineEdit *m_buddy = nullptr;
    QToolButton *m_up;
    QToolButton *m_down;
    int m_lower = 0;
    int m_upper = 100;
};
