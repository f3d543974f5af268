/*
 * Builds a band of lap display, session name, clocks and check boxes, then shows whatever texts it
 * is handed. The constructor creates the controls, fixes their sizes from their fonts, binds
 * buttons to the command table and ends by calling BuildLayout. After that the Show methods write
 * straight into the labels, without parsing or formatting. The band keeps no race state of its
 * own: the last text and background live in the labels until the next call replaces them.
 */
#include "ui/timing/clockband.h"

#include "core/resultscommandpage.h"
#include "core/sessioncommandtable.h"
#include "grid/gridtypes.h"
#include "platform/qt/dialogunits.h"
#include "ui/timing/timingwidgets.h"
#include "widgets/commandtable.h"
#include "widgets/styledlabel.h"

#include <QCheckBox>
#include <QFontMetrics>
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
constexpr QSize kClockLabelSize(62, 14);
// Backgrounds that ShowTimeRemaining gives the remaining-time clock for ClockBackground::Green and
// ClockBackground::Red.
constexpr COLORREF kTimeLeft = RGB(0, 255, 0);
constexpr COLORREF kTimeUp = RGB(255, 0, 0);

} // namespace

// Every control is created with the band as its parent, so Qt deletes them with it and the raw
// member pointers need no cleanup. The numbers passed along are the control ids; those bound
// further down must agree with the ids given here.
TimingClockBand::TimingClockBand(const CommandTable &commands, QWidget *parent)
    : QWidget(parent),
      m_lblLap(TimingLabel(this, 1046, "Lap:")),
      m_lblLaps(TimingLabel(this, 1027, "0")),
      m_chkLapCountdown(TimingCheckBox(this, 1141, "Down")),
      m_chkRMonPractice(TimingCheckBox(this, 1192, "RMon - Practice")),
      m_chkQualifyView(PushLikeCheckBox(this, kQualifyViewId, "Qualify View")),
      m_chkScoreboard(PushLikeCheckBox(this, 1109, "Scoreboard")),
      m_lblSessionName(TimingLabel(this, 1203, "Session Name")),
      m_btnIdCheck(Named(new QPushButton(QStringLiteral("ID Check"), this), 1330)),
      m_lblElapsedTotal(TimingLabel(this, 1025, "00:00:00")),
      m_lblElapsedGreen(TimingLabel(this, 1202, "00:00:00")),
      m_lblTimeRemaining(TimingLabel(this, 1208, "")),
      m_chkHideFiltered(TimingCheckBox(this, 1260, "Hide Filtered")),
      m_chkHideDeleted(TimingCheckBox(this, 1342, "Hide Deleted")),
      m_btnRefreshNetwork(new QPushButton(this)),
      m_chkScrollLock(TimingCheckBox(this, 1030, "Scroll Lock")),
      m_editTitle(Named(new QLineEdit(this), kTitleEditId)),
      m_lblLapOffset(Named(new QLabel(QStringLiteral("0"), this), 1206)),
      m_spinLapOffset(Named(new QSpinBox(this), 1205))
{
    // The fonts come first because the sizes below are measured from them; a font changed
    // afterwards would leave the fixed sizes wrong for the text.
    m_lblLaps->SetFontName(QStringLiteral("MS Sans Serif")).SetFontSize(14).SetFontBold(true);
    m_lblLap->SetFontName(QStringLiteral("MS Sans Serif")).SetFontSize(12).SetFontBold(true);
    m_lblSessionName->SetFontName(QStringLiteral("MS Sans Serif")).SetFontSize(14).SetFontBold(true);
    // The clocks as wide as their longest time with a character's room on each side (the
    // template's width leaves the band too wide for a 1101 pixel window), as high as the
    // template gives them.
    for (CStyledLabel *clock : {m_lblElapsedTotal, m_lblElapsedGreen, m_lblTimeRemaining}) {
        clock->SetStaticStyle(SS_CENTER);
        clock->SetSunkenEdge(true);
        const QFontMetrics metrics(clock->GetLabelFont());
        // Dialog units are converted with the band's own font, while the text width below is
        // measured with the clock's label font.
        const QSize fromTemplate = DialogUnitsToPixels(font(), kClockLabelSize.width(), kClockLabelSize.height());
        // With an advance of 60 pixels for the text, an average character of 7 and a frame of 1,
        // the width is 60 + 14 + 2 = 76. The height is the larger of the two, so a tall label font
        // is not cut by the template's height.
        clock->setFixedSize(metrics.horizontalAdvance(QStringLiteral("-00:00:00")) + 2 * metrics.averageCharWidth()
                                + 2 * clock->frameWidth(),
                            std::max(fromTemplate.height(), clock->sizeHint().height()));
    }
    m_lblLaps->SetStaticStyle(SS_CENTER);
    // The lap display keeps the room of three digits, so that nothing beside it moves as the
    // laps count up; the session name takes the room its row leaves, whatever its length.
    m_lblLaps->SetText(QStringLiteral("000"));
    // The size is taken while the label holds "000" and stays fixed once "0" is put back; a count
    // of four digits gets no more room than this.
    m_lblLaps->setFixedSize(m_lblLaps->sizeHint());
    m_lblLaps->SetText(QStringLiteral("0"));
    // Ignored makes the layout disregard the text's width, so a long name can't widen the band;
    // the stretch given in BuildLayout supplies the width instead.
    m_lblSessionName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_lblSessionName->setFixedHeight(m_lblSessionName->sizeHint().height());
    // "Refresh Network" is captioned as its command.
    const int refreshNetwork = SessionCommandId(SessionCommand::RefreshNetwork);
    // If the table has no row for the command, the button stays without a caption. The caption has
    // to be set before the minimum sizes are taken just below, or the button would be measured
    // empty.
    if (const CommandRow *row = commands.Row(refreshNetwork))
        m_btnRefreshNetwork->setText(QString::fromLatin1(row->caption));
    // The view buttons and the check boxes keep room for their texts whatever the band's width.
    for (QWidget *shown : {static_cast<QWidget *>(m_lblLap), static_cast<QWidget *>(m_chkQualifyView),
                           static_cast<QWidget *>(m_chkScoreboard), static_cast<QWidget *>(m_btnIdCheck),
                           static_cast<QWidget *>(m_btnRefreshNetwork)})
        shown->setMinimumSize(shown->sizeHint());
    // Unlike the buttons above, which may grow beyond their minimum, the check boxes are held at
    // exactly their hinted size.
    for (QCheckBox *box : {m_chkLapCountdown, m_chkRMonPractice, m_chkHideFiltered, m_chkHideDeleted,
                           m_chkScrollLock})
        box->setFixedSize(box->sizeHint());
    commands.Bind(m_btnRefreshNetwork, refreshNetwork);
    // QAbstractButton is the common base of QPushButton and QCheckBox, which lets one table bind
    // both kinds. A new button run by a command needs its entry here as well as its id in the
    // constructor.
    const struct {
        QAbstractButton *control;
        int id;
    } bound[] = {{m_btnIdCheck, kIdCheckId},          {m_chkScoreboard, 1109},
                 {m_chkLapCountdown, 1141},          {m_chkScrollLock, 1030},
                 {m_chkRMonPractice, 1192},          {m_chkHideFiltered, 1260},
                 {m_chkHideDeleted, 1342}};
    for (const auto &control : bound)
        commands.Bind(control.control, control.id);

    // The hidden controls: the results file title and the lap offset, which nothing shows.
    auto *titleLabel = new QLabel(QStringLiteral("Title:"), this);
    // A child that is not hidden explicitly appears together with its parent, and as these are in
    // no layout they would lie over the other controls.
    titleLabel->hide();
    m_editTitle->hide();
    m_lblLapOffset->hide();
    m_spinLapOffset->hide();
    // The range goes first because QSpinBox clamps values to it, and its default minimum of 0
    // would turn a negative offset into 0.
    m_spinLapOffset->setRange(-99, 99);
    m_spinLapOffset->setValue(0);
    BuildLayout();
}

// Installs the band's layout, so it is to be called once, after the controls exist. From left to
// right come the lap and session rows, the three clocks, the hide filters and the refresh column.
// The two equal stretches stand on either side of the clocks and take up the spare width there.
void TimingClockBand::BuildLayout()
{
    // Close spacing: the band holds its controls whole on a 1101 pixel wide window.
    auto *top = new QHBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(4);
    auto *displays = new QVBoxLayout;
    auto *firstRow = new QHBoxLayout;
    firstRow->setSpacing(3);
    firstRow->addWidget(m_lblLap);
    firstRow->addWidget(m_lblLaps, 0, Qt::AlignCenter);
    firstRow->addWidget(m_chkLapCountdown);
    firstRow->addWidget(m_chkRMonPractice);
    firstRow->addWidget(m_chkQualifyView);
    firstRow->addWidget(m_chkScoreboard);
    auto *secondRow = new QHBoxLayout;
    // The only stretch in this row: the name fills whatever the "ID Check" button leaves.
    secondRow->addWidget(m_lblSessionName, 1);
    secondRow->addWidget(m_btnIdCheck, 0, Qt::AlignRight);
    displays->addLayout(firstRow);
    displays->addLayout(secondRow);
    top->addLayout(displays);
    top->addStretch(1);
    top->addWidget(TimingGroup(this, 1155, "Elapsed Total", {m_lblElapsedTotal}));
    top->addWidget(TimingGroup(this, 1201, "Elapsed Green", {m_lblElapsedGreen}));
    top->addWidget(TimingGroup(this, 1204, "Time Remaining", {m_lblTimeRemaining}));
    top->addStretch(1);
    top->addWidget(TimingGroup(this, 1343, "Hide Crossings", {m_chkHideFiltered, m_chkHideDeleted}));
    auto *lastColumn = new QVBoxLayout;
    lastColumn->addWidget(m_btnRefreshNetwork, 0, Qt::AlignRight);
    lastColumn->addWidget(m_chkScrollLock, 0, Qt::AlignRight);
    top->addLayout(lastColumn);
}

void TimingClockBand::ShowLaps(const std::string &laps)
{
    // Asked after every few crossings: the label, which redraws at once, only when it changes.
    const QString text = QString::fromLatin1(laps);
    // Compared with the label's own text, so no separate copy of the last count has to be kept in
    // step with it.
    if (text == m_lblLaps->GetText())
        return;
    m_lblLaps->SetText(text);
    m_lblLaps->update();
}

// Writes only the hidden label; the hidden spin box keeps its own value.
void TimingClockBand::ShowLapOffset(const std::string &offset)
{
    m_lblLapOffset->setText(QString::fromLatin1(offset));
}

void TimingClockBand::ShowSessionName(const std::string &name)
{
    m_lblSessionName->SetText(QString::fromLatin1(name));
}

// Both clocks are set together, which also replaces the "---" that ShowNoClocks leaves.
void TimingClockBand::ShowElapsed(const std::string &total, const std::string &green)
{
    m_lblElapsedTotal->SetText(QString::fromLatin1(total));
    m_lblElapsedGreen->SetText(QString::fromLatin1(green));
}

void TimingClockBand::ShowTimeRemaining(const std::string &text, ClockBackground background)
{
    switch (background) {
    // The colour of an earlier call stays, so a caller can update the text alone.
    case ClockBackground::Unchanged: break;
    case ClockBackground::ButtonFace:
        // Asked for at each call instead of being held as a constant like the other two colours.
        m_lblTimeRemaining->SetBkColor(GetSystemColor(SystemColor::ButtonFace));
        break;
    case ClockBackground::Green: m_lblTimeRemaining->SetBkColor(kTimeLeft); break;
    case ClockBackground::Red: m_lblTimeRemaining->SetBkColor(kTimeUp); break;
    }
    m_lblTimeRemaining->SetText(QString::fromLatin1(text));
}

// Only the texts change. The remaining-time clock keeps its last background until
// ShowTimeRemaining sets another.
void TimingClockBand::ShowNoClocks()
{
    for (CStyledLabel *clock : {m_lblElapsedTotal, m_lblElapsedGreen, m_lblTimeRemaining})
        clock->SetText(QStringLiteral("---"));
}

// Maps the command page's label ids to the labels here. Any other id gives null, so the caller has
// to check the result.
CStyledLabel *TimingClockBand::LabelById(int id) const
{
    switch (id) {
    case CResultsCommandPage::kSessionNameLabel: return m_lblSessionName;
    case CResultsCommandPage::kLapsLabel: return m_lblLaps;
    case CResultsCommandPage::kElapsedTotalLabel: return m_lblElapsedTotal;
    case CResultsCommandPage::kElapsedGreenLabel: return m_lblElapsedGreen;
    case CResultsCommandPage::kTimeRemainingLabel: return m_lblTimeRemaining;
    default: return nullptr;
    }
}
