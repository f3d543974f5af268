/*
 * Edits the default track length together with its unit. OnInitDialog remembers the opening unit
 * and length, OnMetric converts the length and switches the unit at once, and reject puts the
 * remembered pair back. The edit is filled from the length in m_race, so OnMetric applies the new
 * length to the option first and refreshes the edit afterwards.
 */
#include "ui/setup/dialogs/dlgtracklength.h"

#include "engine/racedata.h"
#include "engine/texthelpers.h"
#include "platform/cformat.h"
#include "options/optiontable.h"
#include "widgets/dialogtemplate.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr double kKmPerMile = 1.60934;
constexpr double kMilesPerKm = 0.621371;

// The length as the option's text: every digit a float holds, so that putting it back gives
// the same float.
std::string LengthText(double length)
{
    return FormatC("%.9g", length);
}

} // namespace

const char *CDlgTrackLength::UnitText(bool metric)
{
    // Both results are string literals, so a caller may keep the pointer.
    return metric ? "KM" : "Miles";
}

CDlgTrackLength::CDlgTrackLength(const CRaceData &race, QWidget *parent)
    : CModalDialog(parent),
      m_race(race),
      m_lengthEdit(new QLineEdit(this)),
      m_unitText(new QLabel(QStringLiteral("Miles"), this)),
      m_chkMetric(new QCheckBox(QStringLiteral("Use Metric Units"), this))
{
    setObjectName(ControlName(kDialogId));
    setWindowTitle(QStringLiteral("Track Length"));
    DialogTemplate dialog(this, 160, 76);
    dialog.Add(m_lengthEdit, kLengthEdit, 20, 10, 70, 13);
    m_lengthEdit->setAlignment(Qt::AlignCenter);
    dialog.Add(m_unitText, kUnitText, 96, 12, 40, 10);
    dialog.Add(m_chkMetric, kMetricCheck, 20, 32, 120, 10);
    auto *ok = dialog.Add(new QPushButton(QStringLiteral("OK"), this), 1, 20, 52, 50, 14);
    auto *cancel = dialog.Add(new QPushButton(QStringLiteral("Cancel"), this), 2, 90, 52, 50, 14);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CDlgTrackLength::accept);
    connect(cancel, &QPushButton::clicked, this, &CDlgTrackLength::reject);
    connect(m_chkMetric, &QCheckBox::clicked, this, &CDlgTrackLength::OnMetric);
}

void CDlgTrackLength::OnInitDialog()
{
    const CRaceData &race = m_race;
    // Reduced to 0 or 1, so that reject can compare it with the option's value in effect.
    m_openedMetric = race.m_bMetric != 0 ? 1 : 0;
    m_openedLength = race.m_defaultTrackLength;
    m_chkMetric->setChecked(m_openedMetric != 0);
    m_unitText->setText(QString::fromLatin1(UnitText(m_openedMetric != 0)));
    ShowLength();
    // Typing replaces the length, as in the other option dialogs.
    m_lengthEdit->selectAll();
    m_lengthEdit->setFocus();
}

void CDlgTrackLength::ShowLength()
{
    const double length = m_race.m_defaultTrackLength;
    m_lengthEdit->setText(QString::fromLatin1(FormatC("%.3f", length)));
}

void CDlgTrackLength::OnMetric(bool checked)
{
    const double factor = checked ? kKmPerMile : kMilesPerKm;
    // The factor works on the length in m_race and not on the edit's rounded text: 2.5 miles
    // become 4.02335 km, shown as 4.023. ShowLength has to come after this, as it reads the length
    // from m_race again.
    Option::TrackLength.Apply(LengthText(m_race.m_defaultTrackLength * factor));
    ShowLength();
    Option::Metric.SetOn(checked);
    m_unitText->setText(QString::fromLatin1(UnitText(checked)));
}

void CDlgTrackLength::accept()
{
    const std::string text = m_lengthEdit->text().trimmed().toLatin1().toStdString();
    // A length that is not a number is ignored; the dialog still closes.
    if (IsNumericText(text))
        Option::TrackLength.Set(text);
    CModalDialog::accept();
}

void CDlgTrackLength::reject()
{
    // The unit is written only when it differs from the opening one.
    if (Option::Metric.InEffect() != m_openedMetric)
        Option::Metric.Set(m_openedMetric);
    // The saved length is applied instead of converting back, because the two factors multiply to
    // about 0.999997 and would not return the exact length.
    Option::TrackLength.Apply(LengthText(m_openedLength));
    CModalDialog::reject();
}
