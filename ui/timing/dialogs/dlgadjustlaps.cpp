/*
 * Edits one racer's lap adjustment and note. The caller fills the public fields, DoModal runs the
 * dialog or hands it to the installed hook, and OnInitDialog copies the fields into the controls.
 * On OK, accept copies the controls back into m_adjust and m_strNote, while Cancel leaves both
 * fields untouched. The race data is only read, to learn whether the first crossing counts.
 */
#include "ui/timing/dialogs/dlgadjustlaps.h"

#include "core/crossingedits.h"
#include "engine/racedata.h"
#include "platform/qt/latin1input.h"
#include "widgets/dialogtemplate.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

namespace {

// One slot for the whole process, created empty on first use and shared by DoModal and SetRunHook.
CDlgAdjustLaps::RunHook &RunHookSlot()
{
    static CDlgAdjustLaps::RunHook hook;
    return hook;
}

} // namespace

// Members are initialised in the order the header declares them, so m_spinAdjust must stay
// declared ahead of m_editAdjust, which is found among its children.
CDlgAdjustLaps::CDlgAdjustLaps(const CRaceData &race, QWidget *parent)
    : CModalDialog(parent),
      m_race(race),
      m_spinAdjust(new QSpinBox(this)),
      m_editNote(new QPlainTextEdit(this)),
      m_editAdjust(m_spinAdjust->findChild<QLineEdit *>()),
      m_staticLaps(new QLabel(QStringLiteral("Laps"), this)),
      m_staticCarNo(new QLabel(QStringLiteral("Car No:"), this))
{
    setObjectName(ControlName(kDialogId));
    setWindowTitle(QStringLiteral("Adjust Laps"));
    DialogTemplate dialog(this, 187, 97);
    auto *ok = dialog.Add(new QPushButton(QStringLiteral("OK"), this), 1, 130, 7, 50, 14);
    auto *cancel = dialog.Add(new QPushButton(QStringLiteral("Cancel"), this), 2, 130, 24, 50, 14);
    dialog.Add(m_staticCarNo, kCarNoStatic, 5, 7, 57, 15);
    dialog.Add(m_staticLaps, kLapsStatic, 67, 7, 58, 15);
    dialog.AddText(QStringLiteral("Adjust (+/-):"), 8, 30, 45, 15, Qt::AlignRight | Qt::AlignTop);
    // The edit and its spin on its right side are one control here: the spin's own edit.
    dialog.Add(m_spinAdjust, kAdjustSpin, 58, 30, 64, 16);
    m_editAdjust->setObjectName(ControlName(kAdjustEdit));
    dialog.Add(m_editNote, kNoteEdit, 15, 58, 156, 32);
    // The note goes into the results file, whose fields hold no comma.
    MarkCommaFreeField(m_editNote);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CDlgAdjustLaps::accept);
    connect(cancel, &QPushButton::clicked, this, &CDlgAdjustLaps::reject);
}

int CDlgAdjustLaps::DoModal()
{
    if (const RunHook &hook = RunHookSlot())
        return hook(*this);
    return exec();
}

CDlgAdjustLaps::RunHook CDlgAdjustLaps::SetRunHook(RunHook hook)
{
    RunHook previous = std::move(RunHookSlot());
    // A moved-from std::function has an unspecified state, so the slot is assigned again at once.
    RunHookSlot() = std::move(hook);
    return previous;
}

void CDlgAdjustLaps::OnInitDialog()
{
    // The range must be set before the value: a new QSpinBox holds 0 to 99, and an adjustment of
    // -3 would be raised to 0.
    const LapAdjustRange range = AdjustRangeOf(m_laps, m_adjust, m_race.m_bCountFirstCross != 0);
    m_spinAdjust->setRange(range.low, range.high);
    m_spinAdjust->setValue(m_adjust);
    m_staticCarNo->setText(m_strCarNo);
    m_staticLaps->setText(QStringLiteral("Laps: %1").arg(range.shownLaps));
    m_editNote->setPlainText(m_strNote);
}

void CDlgAdjustLaps::accept()
{
    // What is typed counts, sign included, kept within the spin's range; a text that is no
    // number leaves the spin's value.
    bool number = false;
    // With a range of -12 to 100, a typed 250 is stored as 100; an empty text, or one too large
    // for an int, fails to convert.
    const int typed = m_editAdjust->text().trimmed().toInt(&number, 10);
    m_adjust = number ? std::clamp(typed, m_spinAdjust->minimum(), m_spinAdjust->maximum())
                      : m_spinAdjust->value();
    m_strNote = m_editNote->toPlainText();
    CModalDialog::accept();
}
