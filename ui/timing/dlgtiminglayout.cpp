// The Timing page's controls in their three bands, the pane tabs and the splitter between the
// place grid and the panes.

#include "ui/timing/dlgtiming.h"

#include "engine/options.h"
#include "engine/settingsstore.h"
#include "engine/texthelpers.h"
#include "grid/gridctrl.h"
#include "platform/cformat.h"
#include "platform/qt/dialogunits.h"
#include "resources/resourceids.h"
#include "ui/core/optiontable.h"
#include "ui/timing/dlgallcrossings.h"
#include "ui/timing/dlgresultsgrid.h"
#include "ui/timing/dlgsinglecrossings.h"
#include "ui/timing/splitbandlayout.h"
#include "widgets/colortabctrl.h"
#include "widgets/iconbutton.h"
#include "widgets/splitterbar.h"
#include "widgets/styledlabel.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Template sizes in dialog units.
constexpr QSize kFlagButtonSize(58, 34);
constexpr QSize kPrintButtonSize(40, 16);
constexpr QSize kCheckBoxSize(70, 12);
constexpr QSize kClockLabelSize(62, 14);
// The template widths of the place grid and the pane tabs, whose proportion the middle band
// keeps until the splitter is placed.
constexpr int kPlaceGridWidth = 360;
constexpr int kPaneTabsWidth = 240;
constexpr int kBorder = 5;
// The splitter's drag range stays this many pixels inside the grid's and the tabs' outer edges.
constexpr int kSplitterMargin = 10;

template <typename Widget>
Widget *Named(Widget *widget, int id)
{
    widget->setObjectName(QStringLiteral("id%1").arg(id));
    return widget;
}

CIconButton *FlagButton(QWidget *parent, int id, const char *caption)
{
    auto *button = Named(new CIconButton(QString::fromLatin1(caption), parent), id);
    button->setEnabled(false);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

CStyledLabel *Label(QWidget *parent, int id, const char *text)
{
    auto *label = Named(new CStyledLabel(QString::fromLatin1(text), parent), id);
    label->SetText(QString::fromLatin1(text));
    return label;
}

QCheckBox *CheckBox(QWidget *parent, int id, const char *text)
{
    return Named(new QCheckBox(QString::fromLatin1(text), parent), id);
}

QPushButton *PushLikeCheckBox(QWidget *parent, int id, const char *text)
{
    auto *button = Named(new QPushButton(QString::fromLatin1(text), parent), id);
    button->setCheckable(true);
    return button;
}

// A group box holding the controls one below the other, with the inner border and the extra
// room above and below of the page's groups.
QGroupBox *Group(QWidget *parent, int id, const char *caption, std::initializer_list<QWidget *> items,
                 const QFont &font)
{
    auto *group = Named(new QGroupBox(QString::fromLatin1(caption), parent), id);
    auto *inner = new QVBoxLayout(group);
    const QSize border = DialogUnitsToPixels(font, kBorder, kBorder);
    const QSize extra = DialogUnitsToPixels(font, 0, 10);
    inner->setContentsMargins(border.width(), border.height() + extra.height() / 2, border.width(),
                              border.height() + extra.height() / 2);
    for (QWidget *item : items)
        inner->addWidget(item, 0, Qt::AlignHCenter);
    return group;
}

} // namespace

void CDlgTiming::BuildControls()
{
    const QFont dialogFont = font();
    auto fix = [&dialogFont](QWidget *widget, QSize units) {
        widget->setFixedSize(DialogUnitsToPixels(dialogFont, units.width(), units.height()));
    };

    m_lblLap = Label(this, 1046, "Lap:");
    m_lblLaps = Label(this, 1027, "0");
    m_chkLapCountdown = CheckBox(this, 1141, "Down");
    m_chkRMonPractice = CheckBox(this, 1192, "RMon - Practice");
    m_chkQualifyView = PushLikeCheckBox(this, 1107, "Qualify View");
    m_chkScoreboard = PushLikeCheckBox(this, 1109, "Scoreboard");
    m_lblSessionName = Label(this, 1203, "Session Name");
    m_btnIdCheck = Named(new QPushButton(QStringLiteral("ID Check"), this), 1330);
    m_lblElapsedTotal = Label(this, 1025, "00:00:00");
    m_lblElapsedGreen = Label(this, 1202, "00:00:00");
    m_lblTimeRemaining = Label(this, 1208, "");
    for (CStyledLabel *clock : {m_lblElapsedTotal, m_lblElapsedGreen, m_lblTimeRemaining}) {
        clock->SetStaticStyle(SS_CENTER);
        clock->SetSunkenEdge(true);
        fix(clock, kClockLabelSize);
    }
    m_lblLaps->SetStaticStyle(SS_CENTER);
    m_chkHideFiltered = CheckBox(this, 1260, "Hide Filtered");
    m_chkHideDeleted = CheckBox(this, 1342, "Hide Deleted");
    m_btnRefreshNetwork = Named(new QPushButton(QStringLiteral("Refresh Network"), this), 1184);
    m_chkScrollLock = CheckBox(this, 1030, "Scroll Lock");
    for (QCheckBox *box : {m_chkLapCountdown, m_chkRMonPractice, m_chkHideFiltered, m_chkHideDeleted,
                           m_chkScrollLock})
        fix(box, kCheckBoxSize);

    // The hidden controls: the results file title and the lap offset, which nothing shows.
    auto *titleLabel = new QLabel(QStringLiteral("Title:"), this);
    titleLabel->hide();
    m_editTitle = Named(new QLineEdit(this), kTitleEditId);
    m_editTitle->hide();
    connect(m_editTitle, &QLineEdit::textChanged, this, [this] { OnTitleChanged(); });
    m_lblLapOffset = Named(new QLabel(QStringLiteral("0"), this), 1206);
    m_lblLapOffset->hide();
    m_spinLapOffset = Named(new QSpinBox(this), 1205);
    m_spinLapOffset->hide();
    m_spinLapOffset->setRange(-99, 99);
    m_spinLapOffset->setValue(0);

    m_gridPlace = Named(new CGridCtrl(this), kPlaceGridId);
    m_gridPlace->SetDlgCtrlID(kPlaceGridId);
    m_gridPlace->SetOwner(this);
    m_splitterMark = Named(new QWidget(this), kSplitterId);
    m_splitterMark->setFixedWidth(5);
    m_splitterMark->hide();
    m_paneTabs = Named(new CColorTabCtrl(this), kPaneTabsId);

    m_btnContinue = FlagButton(this, 1320, "CONTINUE");
    m_btnPreStart = FlagButton(this, 1175, "PRE-         START (F1)");
    m_btnStart = FlagButton(this, 1021, "START (F2)");
    m_btnCaution = FlagButton(this, 1022, "CAUTION (F3)");
    m_btnCautionScore = FlagButton(this, 1176, "CAUTION -  SCORE (F4)");
    m_btnRedFlag = FlagButton(this, 1028, "RED FLAG (F5)");
    m_btnFinish = FlagButton(this, 1179, "FINISH (F6)");
    m_btnStop = FlagButton(this, 1023, "STOP (F7)");
    m_btnLineup = Named(new QPushButton(QStringLiteral("LINEUP"), this), 1070);
    m_btnPrintPlace = Named(new QPushButton(QStringLiteral("PLACE"), this), 1031);
    m_btnPrintAll = Named(new QPushButton(QStringLiteral("ALL"), this), 1034);
    for (QWidget *button : {static_cast<QWidget *>(m_btnContinue), static_cast<QWidget *>(m_btnPreStart),
                            static_cast<QWidget *>(m_btnStart), static_cast<QWidget *>(m_btnCaution),
                            static_cast<QWidget *>(m_btnCautionScore), static_cast<QWidget *>(m_btnRedFlag),
                            static_cast<QWidget *>(m_btnFinish), static_cast<QWidget *>(m_btnStop),
                            static_cast<QWidget *>(m_btnLineup)})
        fix(button, kFlagButtonSize);
    fix(m_btnPrintPlace, kPrintButtonSize);
    fix(m_btnPrintAll, kPrintButtonSize);

    connect(m_btnPreStart, &QPushButton::clicked, this, [this] { OnPreStart(); });
    connect(m_btnStart, &QPushButton::clicked, this, [this] { OnStart(); });
    connect(m_btnCaution, &QPushButton::clicked, this, [this] { OnCaution(); });
    connect(m_btnCautionScore, &QPushButton::clicked, this, [this] { OnCautionScore(); });
    connect(m_btnRedFlag, &QPushButton::clicked, this, [this] { OnRedFlag(); });
    connect(m_btnFinish, &QPushButton::clicked, this, [this] { OnFinish(); });
    connect(m_btnStop, &QPushButton::clicked, this, [this] { OnStop(); });
    connect(m_btnContinue, &QPushButton::clicked, this, [this] { OnContinue(); });
    connect(m_chkQualifyView, &QPushButton::clicked, this, [this] { OnQualifyView(); });
}

void CDlgTiming::BuildLayout()
{
    const QFont dialogFont = font();
    const QSize border = DialogUnitsToPixels(dialogFont, kBorder, kBorder);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(border.width(), border.height(), border.width(), border.height());

    auto *top = new QHBoxLayout;
    auto *displays = new QVBoxLayout;
    auto *firstRow = new QHBoxLayout;
    firstRow->addWidget(m_lblLap);
    firstRow->addWidget(m_lblLaps, 0, Qt::AlignCenter);
    firstRow->addWidget(m_chkLapCountdown);
    firstRow->addWidget(m_chkRMonPractice);
    firstRow->addWidget(m_chkQualifyView);
    firstRow->addWidget(m_chkScoreboard);
    auto *secondRow = new QHBoxLayout;
    secondRow->addWidget(m_lblSessionName, 1);
    secondRow->addWidget(m_btnIdCheck, 0, Qt::AlignRight);
    displays->addLayout(firstRow);
    displays->addLayout(secondRow);
    top->addLayout(displays);
    top->addStretch(1);
    top->addWidget(Group(this, 1155, "Elapsed Total", {m_lblElapsedTotal}, dialogFont));
    top->addWidget(Group(this, 1201, "Elapsed Green", {m_lblElapsedGreen}, dialogFont));
    top->addWidget(Group(this, 1204, "Time Remaining", {m_lblTimeRemaining}, dialogFont));
    top->addStretch(1);
    top->addWidget(Group(this, 1343, "Hide Crossings", {m_chkHideFiltered, m_chkHideDeleted}, dialogFont));
    auto *lastColumn = new QVBoxLayout;
    lastColumn->addWidget(m_btnRefreshNetwork, 0, Qt::AlignRight);
    lastColumn->addWidget(m_chkScrollLock, 0, Qt::AlignRight);
    top->addLayout(lastColumn);

    m_middleBand = new SplitBandLayout(m_gridPlace, m_splitterMark, m_paneTabs, kPlaceGridWidth,
                                       kPaneTabsWidth);

    auto *bottom = new QHBoxLayout;
    for (QWidget *button : {static_cast<QWidget *>(m_btnContinue), static_cast<QWidget *>(m_btnPreStart),
                            static_cast<QWidget *>(m_btnStart), static_cast<QWidget *>(m_btnCaution),
                            static_cast<QWidget *>(m_btnCautionScore), static_cast<QWidget *>(m_btnRedFlag),
                            static_cast<QWidget *>(m_btnFinish), static_cast<QWidget *>(m_btnStop),
                            static_cast<QWidget *>(m_btnLineup)})
        bottom->addWidget(button);
    bottom->addStretch(1);
    auto *print = Named(new QGroupBox(QStringLiteral("Print"), this), 1120);
    auto *printButtons = new QHBoxLayout(print);
    printButtons->addWidget(m_btnPrintPlace);
    printButtons->addWidget(m_btnPrintAll);
    bottom->addWidget(print);

    root->addLayout(top, 0);
    root->addLayout(m_middleBand, 1);
    root->addLayout(bottom, 0);
}

void CDlgTiming::CreatePanes()
{
    m_pAllPane = new CDlgAllCrossings(m_paneTabs);
    m_paneTabs->AddTab(m_pAllPane, QStringLiteral("All"), -1);
    m_pSinglePane = new CDlgSingleCrossings(m_paneTabs);
    m_paneTabs->AddTab(m_pSinglePane, QStringLiteral("Single"), -1);
    m_pResultsPane = new CDlgResultsGrid(m_paneTabs);
    m_paneTabs->AddTab(m_pResultsPane, QStringLiteral("Results"), -1);
    // The results are there to be looked at once a session has finished or stopped.
    m_paneTabs->EnableTab(2, false);
}

void CDlgTiming::SetFlagIcons()
{
    const struct {
        CIconButton *button;
        int icon;
    } icons[] = {
        {m_btnStart, IDI_START},     {m_btnStop, IDI_STOP},           {m_btnCaution, IDI_CAUTION},
        {m_btnRedFlag, IDI_RED_FLAG}, {m_btnPreStart, IDI_PRE_START}, {m_btnFinish, IDI_FINISH},
        {m_btnCautionScore, IDI_CAUTION_SCORE}, {m_btnContinue, IDI_CONTINUE},
    };
    for (const auto &entry : icons) {
        entry.button->SetIcon(entry.icon, entry.icon);
        entry.button->SetFlat(false);
    }
}

void CDlgTiming::CreateSplitter()
{
    m_splitter = new CSplitterBar;
    m_splitter->Create(SPLITTER_VISIBLE, m_splitterMark->geometry(), this, kSplitterId);
}

LRESULT CDlgTiming::OnTimingLayout(WPARAM, LPARAM)
{
    // The page is usually hidden behind the Setup page now, and a hidden page's bands are not
    // laid out until it is shown: they are placed at its real size first.
    if (QLayout *root = layout()) {
        root->invalidate();
        root->activate();
    }
    m_bLaidOut = 1;
    LayoutSplitter();
    return 1;
}

void CDlgTiming::LayoutSplitter()
{
    m_middleBand->SetFollower(m_splitter);
    m_splitter->SetRange(m_gridPlace->geometry().left() + kSplitterMargin,
                         m_paneTabs->geometry().right() + 1 - kSplitterMargin);
    const std::string stored = OptionText("Miscl", "SplitterLocation");
    const double percent = IsNumericText(stored) ? ParseDoubleC(stored) : 0.0;
    if (percent > 0) {
        m_splitterPercent = static_cast<float>(percent);
        MoveSplitter();
        return;
    }
    const QRect mark = m_splitterMark->geometry();
    m_splitterPercent = width() > 0 ? static_cast<float>((mark.left() + mark.width() / 2.0) * 100.0 /
                                                         width())
                                    : 0.0f;
}

void CDlgTiming::MoveSplitter()
{
    int target = static_cast<int>(static_cast<float>(width()) * m_splitterPercent) / 100;
    target = std::max(std::min(target, m_splitter->GetRangeMax()), m_splitter->GetRangeMin());
    const QRect mark = m_splitterMark->geometry();
    const int delta = target - mark.width() / 2 - mark.left();
    m_middleBand->Shift(delta);
    m_paneTabs->ResizeCurrentPage();
}

int CDlgTiming::SplitterShift() const
{
    return m_middleBand->ShiftDistance();
}

LRESULT CDlgTiming::OnNotify(WPARAM, LPARAM lParam)
{
    const auto *header = reinterpret_cast<const NotifyHeader *>(lParam);
    if (header == nullptr || header->idFrom != kSplitterId || header->code != SPLITTER_MOVED)
        return 0;
    const auto *moved = reinterpret_cast<const SplitterNotify *>(lParam);
    m_middleBand->Shift(moved->delta);
    m_paneTabs->ResizeCurrentPage();
    if (width() > 0)
        m_splitterPercent = static_cast<float>(m_splitter->x() * 100.0 / width());
    return 1;
}

void CDlgTiming::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    OnSize();
}

void CDlgTiming::OnSize()
{
    m_paneTabs->ResizeCurrentPage();
    if (m_bLaidOut)
        MoveSplitter();
}

void CDlgTiming::ResetLayout()
{
    m_splitterPercent = 50.0f;
    m_gridPlace->AutoSizeColumns();
    for (CGridCtrl *grid : {m_pAllPane->Grid(), m_pSinglePane->Grid(), m_pResultsPane->Grid()}) {
        grid->AutoSizeColumns();
        grid->Refresh();
    }
    if (QLayout *root = layout())
        root->activate();
    MoveSplitter();
}
