/*
 * Builds the page's controls under a parent, naming each through Named and reading its text as
 * Latin-1. Sizing is a separate step: SizeFromTemplate fixes a control's size from its font and
 * text as they are at that moment, so both should be set before it is called.
 */
#include "ui/timing/timingwidgets.h"

#include "platform/qt/dialogunits.h"
#include "widgets/styledlabel.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kBorder = 5;

} // namespace

void SizeFromTemplate(QWidget *widget, QSize units)
{
    const QSize fromTemplate = DialogUnitsToPixels(widget->font(), units.width(), units.height());
    const QSize needed = widget->sizeHint();
    // Width and height are chosen separately: a template of 60 by 14 pixels with a hint of 72 by
    // 12 gives 72 by 14.
    widget->setFixedSize(std::max(fromTemplate.width(), needed.width()),
                         std::max(fromTemplate.height(), needed.height()));
}

CStyledLabel *TimingLabel(QWidget *parent, int id, const char *text)
{
    auto *label = Named(new CStyledLabel(QString::fromLatin1(text), parent), id);
    label->SetText(QString::fromLatin1(text));
    return label;
}

QCheckBox *TimingCheckBox(QWidget *parent, int id, const char *text)
{
    return Named(new QCheckBox(QString::fromLatin1(text), parent), id);
}

QPushButton *PushLikeCheckBox(QWidget *parent, int id, const char *text)
{
    auto *button = Named(new QPushButton(QString::fromLatin1(text), parent), id);
    // Checkable makes the button stay down until the next click, as a check box keeps its tick.
    button->setCheckable(true);
    // A stray Space must not switch the session between race and qualifying.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QGroupBox *TimingGroup(QWidget *parent, int id, const char *caption,
                       std::initializer_list<QWidget *> items)
{
    auto *group = Named(new QGroupBox(QString::fromLatin1(caption), parent), id);
    auto *inner = new QVBoxLayout(group);
    const QFont font = parent->font();
    // The margins are measured in the parent's font, so groups under one parent get equal borders
    // whatever font a group has itself.
    const QSize border = DialogUnitsToPixels(font, kBorder, kBorder);
    const QSize extra = DialogUnitsToPixels(font, 0, 10);
    // The extra height is split in half between top and bottom.
    inner->setContentsMargins(border.width(), border.height() + extra.height() / 2, border.width(),
                              border.height() + extra.height() / 2);
    // Centred items keep their own width instead of being stretched across the group.
    for (QWidget *item : items)
        inner->addWidget(item, 0, Qt::AlignHCenter);
    return group;
}
