/*
 * Runs the base grid's cut and paste with a flag raised, then lowers it and calls the page's
 * callback.
 */
#include "ui/assign/assigngrid.h"

template <typename Change> auto CAssignGridCtrl::GridOnly(Change change)
{
    // Only the outermost call lowers the flag and notifies, so nested changes give one notice.
    const bool outer = !m_gridOnly;
    m_gridOnly = true;
    auto result = change();
    if (outer) {
        m_gridOnly = false;
        if (m_changed)
            m_changed();
    }
    return result;
}

void CAssignGridCtrl::CutSelectedText()
{
    GridOnly([this] {
        CGridCtrl::CutSelectedText();
        // GridOnly stores the result, which therefore cannot be void.
        return true;
    });
}

bool CAssignGridCtrl::PasteTextToGrid(const CellId &start, const QMimeData *data, bool selectPasted)
{
    return GridOnly([&] { return CGridCtrl::PasteTextToGrid(start, data, selectPasted); });
}
