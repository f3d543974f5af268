/*
 * Asks how many stored crossings to fetch back and starts their recovery. When the dialog opens,
 * OnInitDialog requests the decoder's range and starts a timer, whose ticks run ShowDecoderState
 * to copy the index and the read-back counts into the labels. RECOVER turns the typed text into a
 * 32-bit count and passes it to RecoverStoredCrossings with the state of the clear box. Both
 * outcomes close the dialog with OK, so the caller has to look at m_recover to tell them apart.
 */
#include "ui/timing/dialogs/dlgrecovery.h"

#include "engine/racedata.h"
#include "links/decoderlink.h"
#include "links/recoveryrequest.h"
#include "widgets/dialogtemplate.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>

#include <limits>

namespace {

// The read-back's line of the dialog: nothing when no read-back asked for anything.
QString ReadBackLine(const ZarnReadBack::Counts &counts)
{
    const std::string text = ReadBackCountsText(counts);
    return text.empty() ? QString() : QStringLiteral("Read-back: %1").arg(QString::fromStdString(text));
}

} // namespace

CDlgRecovery::CDlgRecovery(CDecoderLink &link, CRaceData &race, QWidget *parent)
    : CModalDialog(parent), m_link(link), m_race(race), m_indexTimer(new QTimer(this))
{
    setObjectName(ControlName(kDialogId));
    setWindowTitle(QStringLiteral("Recovery"));
    setSizeGripEnabled(true);
    DialogTemplate dialog(this, 252, 93);
    dialog.AddText(QStringLiteral("Enter Number of Crossings to Recover"), 10, 8, 140, 10);
    m_crossingCount = dialog.Add(new QLineEdit(this), kCrossingCount, 154, 6, 50, 12);
    m_crossingCount->setAlignment(Qt::AlignCenter);
    // A number edit: digits only.
    m_crossingCount->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]*")), m_crossingCount));
    dialog.AddText(QStringLiteral("(Enter 0 or leave blank to reover most recent session)"), 10,
                   22, 232, 10);
    m_clearRaceData =
        dialog.Add(new QCheckBox(QStringLiteral("Clear Race Data"), this), kClearRaceData, 10,
                   38, 90, 10);
    dialog.AddText(QStringLiteral("Current Index"), 120, 38, 50, 10,
                   Qt::AlignRight | Qt::AlignVCenter);
    m_currentIndex = new QLabel(this);
    m_currentIndex->setAlignment(Qt::AlignCenter);
    dialog.Add(m_currentIndex, kCurrentIndex, 174, 38, 68, 10);
    // Made for the widest counts, so that none is cut, and empty until a read-back runs.
    m_readBack = dialog.AddText(ReadBackLine({false, 999999, 999999, 999999}), 10, 54, 232, 10,
                                Qt::AlignCenter);
    m_readBack->clear();
    auto *recover =
        dialog.Add(new QPushButton(QStringLiteral("RECOVER"), this), 1, 60, 72, 60, 14);
    auto *cancel = dialog.Add(new QPushButton(QStringLiteral("Cancel"), this), 2, 132, 72, 60, 14);
    recover->setDefault(true);
    connect(recover, &QPushButton::clicked, this, &CDlgRecovery::accept);
    connect(cancel, &QPushButton::clicked, this, &CDlgRecovery::reject);
    // Only the interval is set here; the timer first runs once OnInitDialog starts it.
    m_indexTimer->setInterval(kIndexRefreshMs);
    connect(m_indexTimer, &QTimer::timeout, this, &CDlgRecovery::ShowDecoderState);
}

void CDlgRecovery::OnInitDialog()
{
    // Cleared on each opening, so that a 1 can only come from this run's accept.
    m_recover = 0;
    // The decoder's answer arrives on the reader thread; the timer shows it when it has come.
    m_link.RequestZarnRange();
    m_indexTimer->start();
    // The first tick comes a full interval later, so the labels are filled once now, with whatever
    // index is held before the answer arrives.
    ShowDecoderState();
}

void CDlgRecovery::ShowDecoderState()
{
    // The index is loaded as a single value without taking the race data's lock, so a tick does
    // not wait for other users of the store.
    m_currentIndex->setText(QString::number(m_race.m_recoverToSeq.load()));
    m_readBack->setText(ReadBackLine(m_link.ReadBackCounts()));
}

void CDlgRecovery::accept()
{
    bool number = false;
    // Conversion fails both for a blank edit and for a number beyond 64 bits, so the count below
    // tells them apart by isEmpty. Blank gives 0 and "250" gives 250. "5000000000" converts but is
    // cut to 4294967295, and a number of 25 digits fails to convert and gives that same maximum.
    const qulonglong typed = m_crossingCount->text().toULongLong(&number, 10);
    // More digits than a count holds asks for everything the decoder holds.
    const std::uint32_t count =
        !number ? (m_crossingCount->text().isEmpty() ? 0 : std::numeric_limits<std::uint32_t>::max())
                : static_cast<std::uint32_t>(
                      std::min<qulonglong>(typed, std::numeric_limits<std::uint32_t>::max()));
    // Called for a count of 0 too; any result other than 1 leaves m_recover at 0.
    if (RecoverStoredCrossings(m_link, count, m_clearRaceData->isChecked()) == 1)
        m_recover = 1;
    CModalDialog::accept();
}
