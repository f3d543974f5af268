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
    // The operator's share, and the room the left side's columns were given beyond it.
    int target = static_cast<int>(static_cast<float>(m_page->width()) * m_percent) / 100;
    target += m_leftRoom;
    target = std::max(std::min(target, m_bar->GetRangeMax()), m_bar->GetRangeMin());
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

void PaneSplitter::FitLeft(int width, int rightKeeps)
{
    if (!m_laidOut || !m_bar)
        return;
    // Where the bar stands without the room given to the left side's columns, and how far it
    // must move from there (within its range, and leaving the right side what it keeps) for
    // them.
    const QRect mark = m_mark->geometry();
    const int centre = mark.left() + mark.width() / 2 - m_leftRoom;
    const int spare = std::min(m_bar->GetRangeMax() - centre, m_right->width() + m_leftRoom - rightKeeps);
    const int wanted = std::clamp(width - (m_left->width() - m_leftRoom), 0, std::max(spare, 0));
    if (wanted == m_leftRoom)
        return;
    m_band->Shift(wanted - m_leftRoom);
    m_leftRoom = wanted;
    ResizeCurrentPane(m_right);
}

bool PaneSplitter::OnNotify(const NotifyHeader *header)
{
    if (header == nullptr || header->idFrom != kSplitterId || header->code != SPLITTER_MOVED)
        return false;
    const auto *moved = reinterpret_cast<const SplitterNotify *>(header);
    m_band->Shift(moved->delta);
    // Where the operator puts the bar is his share, the room for the columns included.
    m_leftRoom = 0;
    ResizeCurrentPane(m_right);
    if (m_page->width() > 0)
        m_percent = static_cast<float>(m_bar->x() * 100.0 / m_page->width());
    return true;
}

void PaneSplitter::Reset()
{
    m_percent = 50.0f;
    m_leftRoom = 0;
}

int PaneSplitter::Shift() const
{
    return m_band->ShiftDistance();
}
