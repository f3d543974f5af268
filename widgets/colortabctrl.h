#pragma once

#include "platform/controlnotify.h"
#include "widgets/colorref.h"

#include <QPoint>
#include <QWidget>

#include <cstdint>
#include <vector>

class QTabBar;

// A tab control whose tabs hold page windows, with the tabs along its bottom edge. It shows the
// page of the selected tab and hides the others; a disabled tab is drawn grey and can be
// selected neither by the operator nor by the program. The pages are the owners' to create and
// delete; a page reached by messages has a QtMessageTarget.
class CColorTabCtrl : public QWidget
{
public:
    explicit CColorTabCtrl(QWidget *parent = nullptr);
    ~CColorTabCtrl() override;

    // Appends a tab, places the page over the display area and shows it only for the first tab.
    int AddTab(QWidget *page, const QString &caption, int image);
    // The selection stays, even on the tab being disabled.
    void EnableTab(int index, bool enable);
    bool IsTabEnabled(int index) const;
    // From the program: true at once when already selected, false for a disabled tab; posts
    // nothing, moves no focus and leaves the page's size alone.
    bool SelectTab(int index);
    void ResizeCurrentPage();
    QWidget *GetCurrentPage() const;

    // Replaces a tab; the new page goes to the page origin, hidden, and the tab is enabled.
    void SetTab(int index, QWidget *page, const QString &caption, int image);
    void DeleteTab(int index);
    void DeleteAllTabs();
    bool SelectTabByText(const QString &caption);
    // Selects the nearest enabled tab in the direction; false at either end (no wrap-around).
    bool SelectAdjacentTab(bool forward);

    // Only with a hover colour does the control follow the cursor.
    void SetHoverColor(COLORREF colour);

    // Images of the tabs by index; without a list no tab shows an image.
    void SetImageList(const std::vector<QPixmap> &images);

    int GetCurSel() const;
    int GetItemCount() const;
    QWidget *GetPage(int index) const;
    QRect GetDisplayArea() const;
    QTabBar *TabBar() const;
    int GetHoverTab() const { return m_hoverTab; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    class Bar;
    friend class Bar;

    void OnSelChange(int newSelection);
    void ForwardKeyToPage(QKeyEvent *event);
    void SetHoverTab(int index);
    void UpdateTabColors();
    void UpdateTabImage(int index);
    void SelectQuietly(int index);
    void LayoutBar();

    Bar *m_bar;
    std::vector<int> m_tabEnabled;
    std::vector<QWidget *> m_pages;
    std::vector<int> m_images;
    std::vector<QPixmap> m_imageList;
    int m_prevSel = -1;
    QPoint m_pageOrigin{4, 28};
    COLORREF m_selectedColor = 0;
    COLORREF m_disabledColor = 0;
    COLORREF m_normalColor = 0;
    COLORREF m_hoverColor = 0;
    int m_hoverTab = -1;
    bool m_hoverEnabled = false;
    bool m_normalColorSet = false;
    bool m_disabledColorSet = false;
    bool m_selectedColorSet = false;
    bool m_quiet = false;      // a selection made by the program, not the operator
    bool m_forwarding = false; // a key copy is on its way to the current page
};
