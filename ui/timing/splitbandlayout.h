#pragma once

#include <QLayout>
#include <QPointer>

#include <vector>

// The Timing page's middle band: a pane on the left, a thin bar, a pane on the right, all of
// the band's height. The band's own rule gives the left pane its width from the template when
// the band has room for both panes' template widths (the right pane takes the rest), and
// shares the width in their proportion when it has not, with the bar between them; the page
// moves the bar from there by a shift of its own (the splitter), which every later layout
// keeps. A follower (the splitter bar the operator drags) is laid over the bar once the page
// has placed it.
class SplitBandLayout : public QLayout
{
public:
    // The template widths in pixels.
    SplitBandLayout(QWidget *left, QWidget *bar, QWidget *right, int leftWidth, int rightWidth);
    ~SplitBandLayout() override;

    // Moves the bar, and the panes' edges beside it, by the distance (positive to the right),
    // at once.
    void Shift(int distance);
    int ShiftDistance() const { return m_shift; }
    void SetFollower(QWidget *follower);

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    void setGeometry(const QRect &rect) override;

private:
    std::vector<QLayoutItem *> m_items; // left, bar, right
    int m_leftWidth;
    int m_rightWidth;
    int m_shift = 0;
    QPointer<QWidget> m_follower;
};
