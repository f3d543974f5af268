#pragma once

#include <QSize>
#include <QString>

#include <initializer_list>

class CStyledLabel;
class QCheckBox;
class QFont;
class QGroupBox;
class QPushButton;
class QWidget;

// The small helpers the Timing page's bands build their controls with: each control is named
// by its id and sized from the dialog template, but never narrower than its text needs.

template <typename Widget>
Widget *Named(Widget *widget, int id)
{
    widget->setObjectName(QStringLiteral("id%1").arg(id));
    return widget;
}

// The template's size in dialog units, widened to what the control's own text needs.
void SizeFromTemplate(QWidget *widget, QSize units);

CStyledLabel *TimingLabel(QWidget *parent, int id, const char *text);
QCheckBox *TimingCheckBox(QWidget *parent, int id, const char *text);
QPushButton *PushLikeCheckBox(QWidget *parent, int id, const char *text);
// A group box holding the controls one below the other, with the inner border and the extra
// room above and below of the page's groups.
QGroupBox *TimingGroup(QWidget *parent, int id, const char *caption,
                       std::initializer_list<QWidget *> items);
