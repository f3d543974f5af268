#pragma once

class CSplitterBar;
class QLayout;
class QWidget;
class SplitBandLayout;
struct NotifyHeader;

// The Timing page's middle band: the place grid on the left, the pane tabs on the right and the
// splitter bar the operator drags between them. Where the bar stands is kept as a share of the
// page's width, so that it keeps its place when the window is resized and from one start to the
// next ("SplitterLocation").
class PaneSplitter
{
public:
    static constexpr int kSplitterId = 1074;

    PaneSplitter(QWidget *page, QWidget *left, QWidget *right);

    // The band to put into the page's layout.
    QLayout *Band() const;
    // The bar itself, made once the page's controls exist.
    void Create();
    // Places the bar at the page's real size: at the stored share, or where the band put it.
    void Layout();
    // Moves the bar to its share of the page's width, within its range.
    void Move();
    // The page was resized.
    void OnSize();
    // The room the left side's columns need beyond where the bar stands (the place grid's
    // columns grown to show their texts): the bar moves right for it, as far as its range lets
    // it and the right side keeps rightKeeps pixels, and back when the columns need less
    // again; it stays where the operator drags it.
    void FitLeft(int width, int rightKeeps);
    // The bar was dragged: the band follows; true when the notification was the bar's.
    bool OnNotify(const NotifyHeader *header);
    // Half and half again.
    void Reset();

    // How far the bar has been moved from where the band put it, in pixels.
    int Shift() const;
    float Percent() const { return m_percent; }
    bool IsLaidOut() const { return m_laidOut; }
    CSplitterBar *Bar() const { return m_bar; }
    QWidget *Mark() const { return m_mark; }

private:
    QWidget *m_page;
    QWidget *m_left;
    QWidget *m_right;
    QWidget *m_mark; // the hidden static the bar is laid over
    SplitBandLayout *m_band;
    CSplitterBar *m_bar = nullptr;
    float m_percent = 0.0f;
    // The pixels the bar stands right of its share for the left side's columns.
    int m_leftRoom = 0;
    bool m_laidOut = false;
};
