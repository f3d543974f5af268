/*
 * Shows four time display options and writes each change straight to its option. The constructor
 * wires the check boxes to their options, while OnInitDialog loads the current values from the
 * globals and then connects the precision list. The two are wired at different times because
 * setting a list's index emits its change signal, whereas setChecked does not emit clicked.
 */
#include "ui/setup/dialogs/dlgtimedisplay.h"

#include "engine/options.h"
#include "options/optiontable.h"
#include "widgets/dialogtemplate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

namespace {

// The list offers 0 to 4 digits, and since the row equals the digit count, the index itself is
// stored.
constexpr int kPrecisions = 5;

} // namespace

CDlgTimeDisplay::CDlgTimeDisplay(QWidget *parent)
    : CModalDialog(parent),
      m_chkShowTimeOfDay(new QCheckBox(QStringLiteral("Show Time of Day for Crossings"), this)),
      m_chkDecoderTime(new QCheckBox(QStringLiteral("Display Time as Original ZARN Time"), this)),
      m_chkIncludeDate(new QCheckBox(QStringLiteral("Include Date"), this)),
      m_precisionList(new QComboBox(this))
{
    setObjectName(ControlName(kDialogId));
    setWindowTitle(QStringLiteral("Time Display Settings"));
    DialogTemplate dialog(this, 186, 108);
    dialog.Add(m_chkShowTimeOfDay, kShowTimeOfDay, 12, 10, 160, 10);
    dialog.Add(m_chkDecoderTime, kDecoderTime, 12, 26, 160, 10);
    dialog.Add(m_chkIncludeDate, kIncludeDate, 12, 42, 160, 10);
    for (int digits = 0; digits < kPrecisions; ++digits)
        m_precisionList->addItem(QString::number(digits));
    dialog.Add(m_precisionList, kPrecisionList, 12, 58, 30, 13);
    dialog.AddText(QStringLiteral("Digits of Precision"), 48, 60, 100, 10);
    auto *ok = dialog.Add(new QPushButton(QStringLiteral("OK"), this), 1, 32, 84, 50, 14);
    auto *cancel = dialog.Add(new QPushButton(QStringLiteral("Cancel"), this), 2, 104, 84, 50, 14);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CDlgTimeDisplay::accept);
    connect(cancel, &QPushButton::clicked, this, &CDlgTimeDisplay::reject);

    const struct {
        QCheckBox *box;
        const NumberOption &option;
    } boxes[] = {
        {m_chkShowTimeOfDay, Option::ShowTOD},
        {m_chkDecoderTime, Option::GMTTime},
        {m_chkIncludeDate, Option::ShowTODDate},
    };
    for (const auto &entry : boxes) {
        // The capture binds to the option itself and not to the table entry, because the local
        // table is gone once the constructor returns.
        connect(entry.box, &QCheckBox::clicked, this,
                [&option = entry.option](bool checked) { option.SetOn(checked); });
    }
}

void CDlgTimeDisplay::OnInitDialog()
{
    // Any value other than 0 shows as ticked.
    m_chkShowTimeOfDay->setChecked(g_ShowTOD != 0);
    m_chkDecoderTime->setChecked(g_GMTTime != 0);
    m_chkIncludeDate->setChecked(g_ShowTODDate != 0);
    m_precisionList->setCurrentIndex(static_cast<int>(g_PrecisionCrossTime.load()));
    // Connected after the list shows the stored value, so that opening stores nothing.
    connect(m_precisionList, &QComboBox::currentIndexChanged, this,
            &CDlgTimeDisplay::OnPrecisionChange);
}

void CDlgTimeDisplay::OnPrecisionChange(int index)
{
    // The list reports -1 when it has no current row; cast to unsigned, that would become
    // 4294967295.
    if (index >= 0)
        Option::PrecisionCrossTime.Set(static_cast<std::uint32_t>(index));
}
