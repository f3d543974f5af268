#include "ui/timing/panesplitter.h"

#include "engine/texthelpers.h"
#include "platform/cformat.h"
#include "platform/controlnotify.h"
#include "platform/qt/dialogunits.h"
#include "options/optiontable.h"
#include "ui/timing/splitbandlayout.h"
#include "widgets/colortabctrl.h"
#include "widgets/splitterbar.h"

#include <QEvent>
#include <QMetaObject>

#include <algorithm>

namespace {

// The template widths of the place grid and the pane tabs in dialog units, which the middle
// band gives them until the splitter is placed (in their proportion when the page is narrower).
constexpr int kPlaceGridWidth = 360;
constexpr int kPaneTabsWidth = 240;
// The splitter's drag range stays this many pixels inside the grid's and the tabs' outer edges.
constexpr int kSplitterMargin = 10;

void ResizeCurrentPane(QWidget *right)
{
    if (auto *tabs = dynamic_cast<CColorTabCtrl *>(right))
        tabs->ResizeCurrentPage();
}

// The tab control leaves its pages to their owner: whenever the band gives the tabs a new size
// (also when the page is first laid out, which resizes the tabs but not the page), the shown
// pane takes the tabs' room.
class ShownPaneSizer : public QObject
{
public:
    explicit ShownPaneSizer(QWidget *tabs) : QObject(tabs) { tabs->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // After the tabs have laid out their own row for the new size.
        if (event->type() == QEvent::Resize) {
            auto *tabs = static_cast<QWidget *>(watched);
            QMetaObject::invokeMethod(tabs, [tabs] { ResizeCurrentPane(tabs); }, Qt::QueuedConnection);
        }
        return false;
    }
};

} // namespace

PaneSplitter::PaneSplitter(QWidget *page, QWidget *left, QWidget *right)
    : m_page(page), m_left(left), m_right(right), m_mark(new QWidget(page))
{
    m_mark->setObjectName(QStringLiteral("id%1").arg(kSplitterId));
    m_mark->setFixedWidth(5);
    m_mark->hide();
    m_band = new SplitBandLayout(left, m_mark, right,
                                 DialogUnitsToPixels(page->font(), kPlaceGridWidth, 0).width(),
                                 DialogUnitsToPixels(page->font(), kPaneTabsWidth, 0).width());
    new ShownPaneSizer(right);
}

QLayout *PaneSplitter::Band() const
{
    return m_band;
}

void PaneSplitter::Create()
{
    m_bar = new CSplitterBar;
    m_bar->Create(SPLITTER_VISIBLE, m_mark->geometry(), m_page, kSplitterId);
}

void PaneSplitter::Layout()
{
    m_laidOut = true;
    m_band->SetFollower(m_bar);
    m_bar->SetRange(m_left->geometry().left() + kSplitterMargin,
                    m_right->geometry().right() + 1 - kSplitterMargin);
    const std::string stored = Option::SplitterLocation.Get();
    const double percent = IsNumericText(stored) ? ParseDoubleC(stored) : 0.0;
    if (percent > 0) {
        m_percent = static_cast<float>(percent);
        Move();
        return;
    }
    const QRect mark = m_mark->geometry();
    const int width = m_page->width();
    m_percent = width > 0 ? static_cast<float>((mark.left() + mark.width() / 2.0) * 100.0 / width)
                          : 0.0f;
}

void PaneSplitter::Move()
{
    const int share = static_cast<int>(static_cast<float>(m_page->width()) * m_percent) / 100;
    const int target = std::max(std::min(Fitted(share), m_bar->GetRangeMax()), m_bar->GetRangeMin());
    const QRect mark = m_mark->geometry();
    m_band->Shift(target - mark.width() / 2 - mark.left());
    ResizeCurrentPane(m_right);
}

void PaneSplitter::OnSize()
{
    ResizeCurrentPane(m_right);
    if (m_laidOut)
        Move();
}

int PaneSplitter::Fitted(int target) const
{
    if (!m_hasNeeds)
        return target;
    // The bar's centre for a width of the left side, and the widths both sides have together.
    const int offset = m_left->geometry().left() + m_mark->width() / 2;
    const int both = m_left->width() + m_right->width();
    const ColumnNeeds &need = m_needs;
    int left = target - offset;
    if (need.left + need.rightAll <= both)
        left = std::clamp(left, need.left, both - need.rightAll);
    else if (need.left + need.rightLeast <= both)
        left = need.left;
    else
        left = both - need.rightLeast;
    return left + offset;
}

void PaneSplitter::FitColumns(const ColumnNeeds &needs)
{
    if (m_hasNeeds && needs == m_needs)
        return;
    m_needs = needs;
    m_hasNeeds = true;
    if (m_laidOut && m_bar)
        Move();
}

bool PaneSplitter::OnNotify(const NotifyHeader *header)
{
    if (header == nullptr || header->idFrom != kSplitterId || header->code != SPLITTER_MOVED)
        return false;
    const auto *moved = reinterpret_cast<const SplitterNotify *>(header);
    m_band->Shift(moved->delta);
    ResizeCurrentPane(m_right);
    if (m_page->width() > 0)
        m_percent = static_cast<float>(m_bar->x() * 100.0 / m_page->width());
    return true;
}

void PaneSplitter::Reset()
{
    m_percent = 50.0f;
}

int PaneSplitter::Shift() const
{
    return m_band->ShiftDistance();
}
