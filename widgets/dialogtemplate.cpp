#include "widgets/dialogtemplate.h"

#include "platform/qt/dialogunits.h"

#include <QLabel>
#include <QWidget>

QString ControlName(int id)
{
    return QStringLiteral("id%1").arg(id);
}

DialogTemplate::DialogTemplate(QWidget *dialog, int width, int height) : m_dialog(dialog)
{
    dialog->resize(DialogUnitsToPixels(dialog->font(), width, height));
}

QRect DialogTemplate::Rect(int x, int y, int width, int height) const
{
    const QSize origin = DialogUnitsToPixels(m_dialog->font(), x, y);
    const QSize size = DialogUnitsToPixels(m_dialog->font(), width, height);
    return {origin.width(), origin.height(), size.width(), size.height()};
}

QLabel *DialogTemplate::AddText(const QString &text, int x, int y, int width, int height,
                                Qt::Alignment alignment)
{
    auto *label = new QLabel(text, m_dialog);
    label->setAlignment(alignment);
    label->setWordWrap(true);
    return Add(label, -1, x, y, width, height);
}

void DialogTemplate::Place(QWidget *control, int id, int x, int y, int width, int height)
{
    if (control->parentWidget() != m_dialog)
        control->setParent(m_dialog);
    if (id >= 0)
        control->setObjectName(ControlName(id));
    control->setGeometry(Rect(x, y, width, height));
    if (control->focusPolicy() == Qt::NoFocus)
        return;
    if (m_lastInTabOrder)
        QWidget::setTabOrder(m_lastInTabOrder, control);
    m_lastInTabOrder = control;
}
