/*
 * Places three widgets side by side across the full height of whatever rectangle the layout is
 * given, working the row out anew on each setGeometry from the bar's own width, the two template
 * widths and the accumulated shift. Shift changes that sum and reruns the layout at once; before
 * the first real geometry it is only remembered. SetFollower and setGeometry both copy the bar's
 * rectangle to the follower, so the two coincide whichever comes first.
 */
#include "ui/timing/splitbandlayout.h"

#include <QWidget>

#include <algorithm>

// The panes' widths are kept at 1 or more because their sum is the divisor when setGeometry shares
// the width.
SplitBandLayout::SplitBandLayout(QWidget *left, QWidget *bar, QWidget *right, int leftWidth,
                                 int rightWidth)
    : m_leftWidth(std::max(leftWidth, 1)), m_rightWidth(std::max(rightWidth, 1))
{
    setContentsMargins(0, 0, 0, 0);
    for (QWidget *widget : {left, bar, right}) {
        addChildWidget(widget);
        m_items.push_back(new QWidgetItem(widget));
    }
}

SplitBandLayout::~SplitBandLayout()
{
    // Deleting a QWidgetItem leaves its widget alone; the widgets belong to their parent.
    for (QLayoutItem *item : m_items)
        delete item;
}

void SplitBandLayout::Shift(int distance)
{
    m_shift += distance;
    if (!geometry().isEmpty())
        setGeometry(geometry());
}

void SplitBandLayout::SetFollower(QWidget *follower)
{
    m_follower = follower;
    if (m_follower && m_items.size() == 3)
        m_follower->setGeometry(m_items[1]->widget()->geometry());
}

void SplitBandLayout::addItem(QLayoutItem *item)
{
    // The band holds its three widgets only.
    delete item;
}

QLayoutItem *SplitBandLayout::itemAt(int index) const
{
    return index >= 0 && index < count() ? m_items[static_cast<std::size_t>(index)] : nullptr;
}

QLayoutItem *SplitBandLayout::takeAt(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    // The caller owns the item from here on. With fewer than three items left, setGeometry places
    // nothing.
    QLayoutItem *item = m_items[static_cast<std::size_t>(index)];
    m_items.erase(m_items.begin() + index);
    return item;
}

int SplitBandLayout::count() const
{
    return static_cast<int>(m_items.size());
}

QSize SplitBandLayout::sizeHint() const
{
    QSize size(0, 0);
    for (QLayoutItem *item : m_items) {
        const QSize hint = item->sizeHint();
        size.rwidth() += hint.width();
        size.setHeight(std::max(size.height(), hint.height()));
    }
    return size;
}

QSize SplitBandLayout::minimumSize() const
{
    const int bar = m_items.size() == 3 ? m_items[1]->widget()->width() : 0;
    return {bar + 20, 40};
}

Qt::Orientations SplitBandLayout::expandingDirections() const
{
    return Qt::Horizontal | Qt::Vertical;
}

void SplitBandLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    if (m_items.size() != 3)
        return;
    // Set on the widgets themselves: the bar is a hidden marker, which a layout item would
    // leave where it is.
    QWidget *bar = m_items[1]->widget();
    const int barWidth = bar->width();
    const int free = std::max(rect.width() - barWidth, 0);
    // With template widths 300 and 100 and only 200 pixels free, the left pane starts from 200 *
    // 300 / 400 = 150.
    const int shared = free >= m_leftWidth + m_rightWidth ? m_leftWidth
                                                           : free * m_leftWidth / (m_leftWidth + m_rightWidth);
    // Only the result is limited to the free width; m_shift keeps its full value, so a band made
    // narrow and then wide again gets its bar back.
    const int left = std::clamp(shared + m_shift, 0, free);
    m_items[0]->widget()->setGeometry(rect.x(), rect.y(), left, rect.height());
    bar->setGeometry(rect.x() + left, rect.y(), barWidth, rect.height());
    m_items[2]->widget()->setGeometry(rect.x() + left + barWidth, rect.y(), free - left,
                                      rect.height());
    if (m_follower)
        m_follower->setGeometry(bar->geometry());
}
