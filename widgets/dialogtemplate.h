#pragma once

#include <QRect>
#include <QString>

class QLabel;
class QWidget;

// Builds a dialog the way its resource table gives it: the dialog's size and every control's
// rectangle in dialog units of the dialog's font, each control named "id<n>" after its control
// id, and the tab order the order in which the controls are added. A control whose text the
// dialog's font makes wider than its rectangle is widened to it.
class DialogTemplate
{
public:
    // Gives the dialog its size in dialog units.
    DialogTemplate(QWidget *dialog, int width, int height);

    // Places a control of the dialog and names it; a control id below 0 (a static text of the
    // template) gets no name. Controls that take focus join the tab order after the last one.
    template<typename Control>
    Control *Add(Control *control, int id, int x, int y, int width, int height)
    {
        Place(control, id, x, y, width, height);
        return control;
    }
    // A static text without a control id.
    QLabel *AddText(const QString &text, int x, int y, int width, int height,
                    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop);

    // A rectangle in dialog units as pixels of the dialog's font.
    QRect Rect(int x, int y, int width, int height) const;

private:
    void Place(QWidget *control, int id, int x, int y, int width, int height);

    QWidget *m_dialog;
    QWidget *m_lastInTabOrder = nullptr;
};

// The object name of the control with the id, as the dialogs give it.
QString ControlName(int id);
