#pragma once

#include "widgets/modaldialog.h"

#include <functional>

class CRaceData;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

// "Adjust Laps" (dialog 150): a racer's lap adjustment and the operator's note on him, from
// the place grid's Notes. The caller fills m_strNote, m_adjust, m_laps and m_strCarNo, runs
// the dialog with DoModal and, on OK, reads m_adjust and m_strNote back. The adjustment is a
// signed number within the spin's range, from the one that leaves the racer no laps as the
// grids show them up to his laps + 100; a value typed outside it is brought into it. Cancel
// stores nothing.
class CDlgAdjustLaps : public CModalDialog
{
public:
    static constexpr int kDialogId = 150;
    static constexpr int kCarNoStatic = 1060;
    static constexpr int kLapsStatic = 1061;
    static constexpr int kAdjustEdit = 1062;
    static constexpr int kAdjustSpin = 1063;
    static constexpr int kNoteEdit = 1065;

    explicit CDlgAdjustLaps(const CRaceData &race, QWidget *parent = nullptr);

    // Runs the dialog modally, or through the hook when one is set: QDialog::Accepted on OK.
    int DoModal();
    // In place of running the dialog modally (tests drive it shown without a modal loop).
    // Returns the previous hook.
    using RunHook = std::function<int(CDlgAdjustLaps &dialog)>;
    static RunHook SetRunHook(RunHook hook);

    QString m_strNote;
    int m_adjust = 0;
    int m_laps = 0;
    QString m_strCarNo;
    const CRaceData &m_race;
    QSpinBox *m_spinAdjust;
    QPlainTextEdit *m_editNote;
    QLineEdit *m_editAdjust;
    QLabel *m_staticLaps;
    QLabel *m_staticCarNo;

    void accept() override;

protected:
    void OnInitDialog() override;
};
