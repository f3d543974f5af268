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
    // What the columns of each side need, in pixels: the left side's to show every column,
    // the right side's to show what tells its rows apart (least) and every column (all).
    struct ColumnNeeds
    {
        int left = 0;
        int rightLeast = 0;
        int rightAll = 0;
        bool operator==(const ColumnNeeds &) const = default;
    };
    // The sides share the band by what their columns need: where both show every column, the
    // bar keeps the operator's share as far as that lets it; where they cannot, neither keeps
    // room it does not use while the other scrolls, and the right side keeps its least. The
    // bar moves when the needs change or the page is resized; a drag holds until then.
    void FitColumns(const ColumnNeeds &needs);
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
    // Where the bar stands for the needs, from the one of the operator's share.
    int Fitted(int target) const;

    float m_percent = 0.0f;
    ColumnNeeds m_needs;
    bool m_hasNeeds = false;
    bool m_laidOut = false;
};
