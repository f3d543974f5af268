#include "widgets/dialogtemplate.h"

#include "platform/qt/dialogunits.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QWidget>

#include <algorithm>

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
    // Both edges converted, so that controls that meet in the template meet on screen too.
    const QSize origin = DialogUnitsToPixels(m_dialog->font(), x, y);
    const QSize end = DialogUnitsToPixels(m_dialog->font(), x + width, y + height);
    return {origin.width(), origin.height(), end.width() - origin.width(), end.height() - origin.height()};
}

QLabel *DialogTemplate::AddText(const QString &text, int x, int y, int width, int height,
                                Qt::Alignment alignment)
{
    auto *label = new QLabel(text, m_dialog);
    label->setAlignment(alignment);
    label->setWordWrap(true);
    return Add(label, -1, x, y, width, height);
}

namespace {

// The room the template keeps between a control and the dialog's right edge.
constexpr int kEdgeMargin = 7;

// The template's sizes were made for another font: a text the dialog's own font makes wider
// than its rectangle gets the width it needs (a wrapped text the width at which its lines fit
// the rectangle's height), so that nothing is cut.
QRect FittedToText(QWidget *control, QRect rect)
{
    if (auto *label = qobject_cast<QLabel *>(control)) {
        if (label->text().isEmpty() || !label->pixmap().isNull())
            return rect;
        const int singleLine = label->fontMetrics().horizontalAdvance(label->text()) + 2 * label->frameWidth() + 1;
        if (!label->wordWrap()) {
            rect.setWidth(std::max(rect.width(), singleLine));
            return rect;
        }
        for (int width = rect.width(); width < singleLine && label->heightForWidth(width) > rect.height(); ++width)
            rect.setWidth(width + 1);
        return rect;
    }
    auto *button = qobject_cast<QAbstractButton *>(control);
    if (!button || button->text().isEmpty())
        return rect;
    if (qobject_cast<QPushButton *>(button)) {
        // The text and the button's own margins; a style's least width for a push button is no
        // concern of the template's.
        const QStyle *style = button->style();
        const int margins = 2 * (style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button)
                                 + style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button));
        const int text = button->fontMetrics().boundingRect(QRect(), Qt::TextShowMnemonic, button->text()).width();
        rect.setWidth(std::max(rect.width(), text + margins));
    } else {
        rect.setWidth(std::max(rect.width(), button->sizeHint().width()));
    }
    return rect;
}

} // namespace

void DialogTemplate::Place(QWidget *control, int id, int x, int y, int width, int height)
{
    if (control->parentWidget() != m_dialog)
        control->setParent(m_dialog);
    if (id >= 0)
        control->setObjectName(ControlName(id));
    const QRect rect = FittedToText(control, Rect(x, y, width, height));
    control->setGeometry(rect);
    // A control widened past the dialog's edge widens the dialog, keeping the template's
    // margin on the right.
    const int margin = Rect(0, 0, kEdgeMargin, 0).width();
    if (rect.right() + 1 + margin > m_dialog->width())
        m_dialog->resize(rect.right() + 1 + margin, m_dialog->height());
    if (control->focusPolicy() == Qt::NoFocus)
        return;
    if (m_lastInTabOrder)
        QWidget::setTabOrder(m_lastInTabOrder, control);
    m_lastInTabOrder = control;
}
