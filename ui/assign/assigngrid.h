#pragma once

#include "grid/gridctrl.h"

#include <functional>

// The Assign page's grid. A paste and a clearing of cells (the Delete key, a cut) change the
// grid only: its texts reach the list's files at the next save and the race data at the next
// take-over. While one runs, IsChangingGridOnly() tells the page that the end-of-edit
// notifications it sends are not the operator's edits of a cell; afterwards the page is told.
class CAssignGridCtrl : public CGridCtrl
{
public:
    explicit CAssignGridCtrl(QWidget *parent = nullptr) : CGridCtrl(parent) {}

    bool IsChangingGridOnly() const { return m_gridOnly; }
    void SetGridOnlyChanged(std::function<void()> changed) { m_changed = std::move(changed); }

    void CutSelectedText() override;
    bool PasteTextToGrid(const CellId &start, const QMimeData *data, bool selectPasted = true) override;

private:
    template <typename Change> auto GridOnly(Change change);

    bool m_gridOnly = false;
    std::function<void()> m_changed;
};
