#pragma once

#include "grid/gridnotify.h"
#include "widgets/modaldialog.h"

class CGridCtrl;
class CRaceData;

// "Manual Racer Quick Add": the session's working assignment list, of which the operator picks
// the racer the Timing page's Add Driver gives a manual crossing. The racer last picked is
// selected and in view when the dialog opens.
//
// After OK the caller reads m_chosenIndex: the picked entry's index in the working list, or -1
// when none was picked ("No Selected Driver!" has then been shown).
class CDlgQuickAdd : public CModalDialog, public CGridOwner
{
public:
    static constexpr int kDialogId = 203;
    static constexpr int kGridId = 1006;

    explicit CDlgQuickAdd(CRaceData &race, QWidget *parent = nullptr);

    CGridCtrl *m_grid;
    int m_chosenIndex = -1;

    void FillGrid();
    // OK and a double click in the grid: the entry of the row selected, by its "Index" text, so
    // that sorting the rows by a heading never changes which racer a row stands for.
    void OnOK();
    void accept() override { OnOK(); }
    LRESULT OnGridNotify(int controlId, GridNotifyHeader *header) override;

protected:
    void OnInitDialog() override;

private:
    CRaceData &m_race;
};
