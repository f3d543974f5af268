/*
 * Shows one page at a time above a row of tabs, with its own text colours and tabs that can be
 * disabled. Pages, image numbers and enabled flags lie in parallel vectors indexed like the bar's
 * tabs, so adding or deleting a tab must change all of them together. The operator's choice
 * arrives through currentChanged in OnSelChange, which swaps the pages and posts them messages; a
 * selection made by code goes through SelectQuietly, which silences that signal. m_prevSel holds
 * the last accepted tab, needed because the bar has already moved when the signal comes.
 */
#include "widgets/colortabctrl.h"

#include "platform/appmessages.h"
#include "platform/qt/qtmessagetarget.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPixmap>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>
#include <QTabBar>

#include <algorithm>

// The tab row: the operator's clicks and keys arrive here; function keys also reach the page.
class CColorTabCtrl::Bar : public QTabBar
{
public:
    explicit Bar(CColorTabCtrl *owner) : QTabBar(owner), m_owner(owner)
    {
        setShape(QTabBar::RoundedSouth);
        // The control paints its own pane frame in paintEvent, so the bar draws no base line.
        setDrawBase(false);
        setExpanding(false);
        // A click does not focus the bar by itself; OnSelChange gives it the focus once a
        // selection is accepted.
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // The page gets the key first, because the bar may change the current tab on it, and the
        // key is meant for the page that was showing.
        m_owner->ForwardKeyToPage(event);
        QTabBar::keyPressEvent(event);
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (m_owner->m_hoverEnabled) {
            const int under = tabAt(event->position().toPoint());
            // A disabled tab counts as no tab, so it never takes the hover colour.
            m_owner->SetHoverTab(under >= 0 && m_owner->IsTabEnabled(under) ? under : -1);
        }
        QTabBar::mouseMoveEvent(event);
    }

    void leaveEvent(QEvent *event) override
    {
        if (m_owner->m_hoverEnabled)
            m_owner->SetHoverTab(-1);
        QTabBar::leaveEvent(event);
    }

private:
    CColorTabCtrl *m_owner;
};

CColorTabCtrl::CColorTabCtrl(QWidget *parent) : QWidget(parent), m_bar(new Bar(this))
{
    connect(m_bar, &QTabBar::currentChanged, this, [this](int index) {
        // Set while code changes the bar, so that only the operator's own choice runs OnSelChange.
        if (!m_quiet)
            OnSelChange(index);
    });
    LayoutBar();
}

CColorTabCtrl::~CColorTabCtrl()
{
    // The pages belong to their owners; they only leave this control's child list.
    for (QWidget *page : m_pages) {
        // Qt deletes a widget's children with it, so pages still parented here are detached first;
        // a page that has moved to another parent is left alone.
        if (page && page->parent() == this)
            page->setParent(nullptr);
    }
}

int CColorTabCtrl::AddTab(QWidget *page, const QString &caption, int image)
{
    const int index = GetItemCount();
    if (page && page->parentWidget() != this)
        page->setParent(this);
    m_quiet = true; // the bar selects its first tab by itself
    m_bar->insertTab(index, caption);
    m_quiet = false;
    // The new caption can change the bar's height, and GetDisplayArea below measures from the
    // bar's top edge.
    LayoutBar();
    m_pages.push_back(page);
    m_images.push_back(image);
    m_tabEnabled.push_back(1);
    // Reads m_images at this index, so it has to come after the push.
    UpdateTabImage(index);
    if (page) {
        page->setGeometry(GetDisplayArea());
        // Only the first tab's page shows at once, matching the tab the bar has selected; later
        // pages wait hidden.
        page->setVisible(index == 0);
    }
    if (index == 0)
        m_prevSel = 0;
    UpdateTabColors();
    return index;
}

void CColorTabCtrl::EnableTab(int index, bool enable)
{
    if (index < 0 || index >= GetItemCount())
        return;
    const int flag = enable ? 1 : 0;
    if (m_tabEnabled[index] == flag)
        return;
    m_tabEnabled[index] = flag;
    UpdateTabColors();
    m_bar->update(m_bar->tabRect(index));
}

bool CColorTabCtrl::IsTabEnabled(int index) const
{
    return index >= 0 && index < GetItemCount() && m_tabEnabled[index] != 0;
}

bool CColorTabCtrl::SelectTab(int index)
{
    // The current tab counts as selected even if it has been disabled since.
    if (index == GetCurSel())
        return true;
    if (!IsTabEnabled(index))
        return false;
    // The old page must be looked up before SelectQuietly, as GetCurrentPage follows the bar's
    // index.
    if (QWidget *old = GetCurrentPage())
        old->hide();
    SelectQuietly(index);
    // As when the operator clicks the tab: the page takes the room the tabs have now, which
    // may have changed while another page was shown.
    ResizeCurrentPage();
    return true;
}

void CColorTabCtrl::ResizeCurrentPage()
{
    if (QWidget *page = GetCurrentPage()) {
        page->show();
        page->setGeometry(GetDisplayArea());
    }
}

QWidget *CColorTabCtrl::GetCurrentPage() const
{
    return GetPage(GetCurSel());
}

void CColorTabCtrl::SetTab(int index, QWidget *page, const QString &caption, int image)
{
    if (index < 0 || index >= GetItemCount())
        return;
    if (page && page->parentWidget() != this)
        page->setParent(this);
    m_bar->setTabText(index, caption);
    m_pages[index] = page;
    m_images[index] = image;
    // Replacing a tab's contents also enables it again.
    m_tabEnabled[index] = 1;
    UpdateTabImage(index);
    if (page) {
        page->move(m_pageOrigin);
        // The new page is hidden first and the current one shown after, so it ends up visible only
        // if its tab is the selected one.
        page->hide();
    }
    if (QWidget *current = GetCurrentPage())
        current->show();
    UpdateTabColors();
}

void CColorTabCtrl::DeleteTab(int index)
{
    if (index < 0 || index >= GetItemCount())
        return;
    m_tabEnabled.erase(m_tabEnabled.begin() + index);
    m_pages.erase(m_pages.begin() + index);
    m_images.erase(m_images.begin() + index);
    // Removing the current tab makes the bar choose another, which must not run as an operator's
    // choice.
    m_quiet = true;
    m_bar->removeTab(index);
    m_quiet = false;
    // Deleting a tab before the current one shifts the index: with tab 2 current, deleting tab 0
    // leaves 1.
    m_prevSel = GetCurSel();
    UpdateTabColors();
}

void CColorTabCtrl::DeleteAllTabs()
{
    while (GetItemCount() > 0)
        DeleteTab(GetItemCount() - 1);
}

bool CColorTabCtrl::SelectTabByText(const QString &caption)
{
    for (int i = 0; i < GetItemCount(); ++i) {
        // Only the first 64 characters of a tab's text are compared, so a longer caption finds
        // nothing. The first match decides the result, even if SelectTab refuses it as disabled.
        if (m_bar->tabText(i).left(64) == caption)
            return SelectTab(i);
    }
    return false;
}

bool CColorTabCtrl::SelectAdjacentTab(bool forward)
{
    const int step = forward ? 1 : -1;
    // Steps over disabled tabs and stops at the ends without wrapping: with tab 1 disabled, going
    // forward from 0 selects 2.
    for (int i = GetCurSel() + step; i >= 0 && i < GetItemCount(); i += step) {
        if (IsTabEnabled(i)) {
            SelectTab(i);
            return true;
        }
    }
    return false;
}

void CColorTabCtrl::SetHoverColor(COLORREF colour)
{
    m_hoverColor = colour;
    m_hoverEnabled = true;
    // The bar must report moves with no button down, or hovering would go unnoticed.
    m_bar->setMouseTracking(true);
    UpdateTabColors();
}

void CColorTabCtrl::SetImageList(const std::vector<QPixmap> &images)
{
    m_imageList = images;
    for (int i = 0; i < GetItemCount(); ++i)
        UpdateTabImage(i);
}

int CColorTabCtrl::GetCurSel() const
{
    return m_bar->currentIndex();
}

int CColorTabCtrl::GetItemCount() const
{
    return static_cast<int>(m_pages.size());
}

QWidget *CColorTabCtrl::GetPage(int index) const
{
    // Gives null for the index -1 the bar reports when it has no tabs, so callers need only test
    // the page.
    return index >= 0 && index < GetItemCount() ? m_pages[index] : nullptr;
}

QRect CColorTabCtrl::GetDisplayArea() const
{
    // Inside the pane frame, above the tab row.
    QRect area = rect();
    // QRect's bottom is the last row inside. In a control 300 x 200 with a bar 24 high, the bar
    // starts at 176, the area ends at 175, and the inset leaves (2, 2) to (297, 173).
    area.setBottom(m_bar->geometry().top() - 1);
    return area.adjusted(2, 2, -2, -2);
}

QTabBar *CColorTabCtrl::TabBar() const
{
    return m_bar;
}

void CColorTabCtrl::resizeEvent(QResizeEvent *event)
{
    LayoutBar();
    QWidget::resizeEvent(event);
}

void CColorTabCtrl::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    // Takes back the two-pixel inset, so the frame runs around the page and not under it.
    frame.rect = GetDisplayArea().adjusted(-2, -2, 2, 2);
    frame.shape = QTabBar::RoundedSouth;
    frame.tabBarSize = m_bar->size();
    painter.drawPrimitive(QStyle::PE_FrameTabWidget, frame);
}

void CColorTabCtrl::keyPressEvent(QKeyEvent *event)
{
    // A key copy the current page left unhandled stops here instead of reaching the window
    // twice: the original goes on from the tab row.
    if (m_forwarding) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CColorTabCtrl::OnSelChange(int newSelection)
{
    // The bar is already on the refused tab, so it is set back to the last accepted one, quietly
    // to avoid coming here again.
    if (!IsTabEnabled(newSelection)) {
        SelectQuietly(m_prevSel);
        return;
    }
    // GetCurrentPage would already give the new page here, so the old one is found through
    // m_prevSel.
    if (QWidget *old = GetPage(m_prevSel)) {
        old->hide();
        PostAppMessage(QtMessageTarget::Of(old), WM_PAGE_HIDDEN, 0, 0);
    }
    if (QWidget *page = GetPage(newSelection)) {
        page->show();
        PostAppMessage(QtMessageTarget::Of(page), WM_PAGE_SHOWN, 0, 0);
    }
    m_prevSel = newSelection;
    m_bar->setFocus();
    ResizeCurrentPage();
    UpdateTabColors();
}

void CColorTabCtrl::ForwardKeyToPage(QKeyEvent *event)
{
    QWidget *page = GetCurrentPage();
    if (!page)
        return;
    // The page gets a copy, so whether it accepts the key does not affect the original, which the
    // bar handles next.
    QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text(),
                   event->isAutoRepeat(), static_cast<ushort>(event->count()));
    // An unhandled key climbs from the page to its parent, this control; the flag lets
    // keyPressEvent recognise the copy there.
    m_forwarding = true;
    QCoreApplication::sendEvent(page, &copy);
    m_forwarding = false;
}

void CColorTabCtrl::SetHoverTab(int index)
{
    if (index == m_hoverTab)
        return;
    m_hoverTab = index;
    UpdateTabColors();
}

void CColorTabCtrl::UpdateTabColors()
{
    const QPalette &colours = palette();
    // Taken from the active group, so the default text colour does not change when the window
    // loses activation.
    const QColor buttonText = colours.color(QPalette::Active, QPalette::ButtonText);
    const QColor selected = m_selectedColorSet ? ColorFromRef(m_selectedColor) : buttonText;
    const QColor normal = m_normalColorSet ? ColorFromRef(m_normalColor) : buttonText;
    const QColor disabled = m_disabledColorSet
                                ? ColorFromRef(m_disabledColor)
                                : colours.color(QPalette::Disabled, QPalette::WindowText);
    const int current = GetCurSel();
    for (int i = 0; i < GetItemCount(); ++i) {
        // Disabled comes before selected, selected before hover, and hover before normal.
        QColor colour = disabled;
        if (IsTabEnabled(i)) {
            if (i == current)
                colour = selected;
            else if (m_hoverEnabled && i == m_hoverTab)
                colour = ColorFromRef(m_hoverColor);
            else
                colour = normal;
        }
        m_bar->setTabTextColor(i, colour);
    }
}

void CColorTabCtrl::UpdateTabImage(int index)
{
    const int image = m_images[index];
    // An image number outside the list, such as -1, clears the icon. Numbers are kept even then,
    // so SetImageList can supply the pictures later.
    const bool has = image >= 0 && image < static_cast<int>(m_imageList.size());
    m_bar->setTabIcon(index, has ? QIcon(m_imageList[image]) : QIcon());
}

void CColorTabCtrl::SelectQuietly(int index)
{
    m_quiet = true;
    m_bar->setCurrentIndex(index);
    m_quiet = false;
    // Read back from the bar instead of taken from the argument, since the bar ignores an index it
    // does not have.
    m_prevSel = GetCurSel();
    UpdateTabColors();
}

void CColorTabCtrl::LayoutBar()
{
    const int height = m_bar->sizeHint().height();
    // The bar sits at the bottom edge: 200 high with a bar of 24 puts it at 176. In a control
    // lower than the bar it starts at 0, keeping its top visible.
    m_bar->setGeometry(0, std::max(0, this->height() - height), width(), height);
}
