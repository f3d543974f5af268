#include "ui/timing/dialogs/dlgstatistics.h"

#include "engine/raceengine.h"
#include "links/decoderlink.h"
#include "widgets/dialogtemplate.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include <cmath>

namespace {

// The counts of a read-back after the recovery state, in brackets; nothing when it asked for
// nothing.
QString WithReadBackCounts(QString status, const ZarnReadBack::Counts &counts)
{
    const std::string text = ReadBackCountsText(counts);
    if (!text.empty())
        status += QStringLiteral(" (%1)").arg(QString::fromStdString(text));
    return status;
}

// The widest recovery status the field shows: counts of six digits, recovery off, stopped.
QString WidestRecoverStatus()
{
    return WithReadBackCounts(QStringLiteral("000000: Recovery Off"), {false, 999999, 999999, 999999}) +
           QStringLiteral(", Stopped");
}

// A sunken field of centred text, made wide enough for the widest text it is to show.
QLabel *CentredText(DialogTemplate &dialog, QWidget *parent, int id, int y, const QString &widest = {})
{
    auto *text = new QLabel(widest, parent);
    text->setAlignment(Qt::AlignCenter);
    text->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return dialog.Add(text, id, 118, y, 90, 12);
}

} // namespace

CDlgStatistics::CDlgStatistics(CDecoderLink &link, CRaceEngine &engine, CRaceData &race,
                               QWidget *parent)
    : QDialog(parent), m_link(link), m_engine(engine), m_race(race)
{
    setObjectName(ControlName(kDialogId));
    setWindowTitle(QStringLiteral("Statistics"));
    DialogTemplate dialog(this, 218, 132);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    dialog.AddText(QStringLiteral("CRC Errors:"), 10, 12, 104, 12, right);
    m_crcErrors = CentredText(dialog, this, kCrcErrors, 12);
    dialog.AddText(QStringLiteral("Seq Error:"), 10, 30, 104, 12, right);
    m_seqErrors = CentredText(dialog, this, kSeqErrors, 30);
    dialog.AddText(QStringLiteral("Status Update Rate(msec):"), 10, 48, 104, 12, right);
    auto *rate = dialog.Add(new QLineEdit(this), kUpdateRate, 118, 48, 90, 12);
    // A number edit: digits only.
    rate->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), rate));
    dialog.AddText(QStringLiteral("Recover Status:"), 10, 66, 104, 12, right);
    m_recoverStatus = CentredText(dialog, this, kRecoverStatus, 66, WidestRecoverStatus());
    auto *ok = dialog.Add(new QPushButton(QStringLiteral("OK"), this), 1, 84, 106, 50, 14);
    ok->setDefault(true);
    // The recover status widens the dialog past its template: the button stays in its middle.
    ok->move((width() - ok->width()) / 2, ok->y());
    connect(ok, &QPushButton::clicked, this, &CDlgStatistics::accept);
    connect(rate, &QLineEdit::textChanged, this, &CDlgStatistics::OnUpdateRateChange);
    m_updateRate = rate;

    OnInitDialog();
}

void CDlgStatistics::OnInitDialog()
{
    ShowErrorCounters();
    m_updateRate->setText(QString::number(std::llround(m_link.m_statusUpdateRate.load())));
    m_recoverStatus->setText(RecoveryText());
}

void CDlgStatistics::UpdateCounters()
{
    ShowErrorCounters();
    m_recoverStatus->setText(RecoveryText() +
                             (m_race.m_bTiming == 1 ? QStringLiteral(", Race")
                                                    : QStringLiteral(", Stopped")));
}

void CDlgStatistics::ShowErrorCounters()
{
    m_crcErrors->setText(QString::number(m_link.m_crcErrors.load()));
    m_seqErrors->setText(QString::number(m_link.m_seqGaps.load()));
}

QString CDlgStatistics::RecoveryText() const
{
    return WithReadBackCounts(
        QStringLiteral("%1: Recovery %2")
            .arg(m_engine.m_resentCount.load())
            .arg(m_engine.m_bRecovering == 1 ? QStringLiteral("On") : QStringLiteral("Off")),
        m_link.ReadBackCounts());
}

// An empty edit stores 0.
void CDlgStatistics::OnUpdateRateChange()
{
    if (!m_updateRate)
        return;
    m_link.m_statusUpdateRate = m_updateRate->text().toDouble();
}
