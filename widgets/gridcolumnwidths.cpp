#include "widgets/gridcolumnwidths.h"

#include "engine/settingsstore.h"
#include "grid/gridcellbase.h"
#include "grid/gridctrl.h"
#include "grid/griddefaultcell.h"
#include "platform/cformat.h"

#include <QFontMetrics>
#include <QScrollBar>

#include <algorithm>
#include <cstdint>

namespace {

// A stored 0 is taken as 1, so that no column becomes invisible through the settings; a width
// beyond any screen (a damaged store) is kept to one that still fits.
constexpr std::uint32_t kMaxWidth = 10000;

} // namespace

void SaveGridColumnWidths(const CGridCtrl &grid, const char *keyPath)
{
    const int count = grid.GetColumnCount();
    WriteSettingDword(kSettingsRoot, keyPath, "NCols", static_cast<std::uint32_t>(count));
    for (int col = 0; col < count; ++col) {
        const int width = grid.GetColumnWidth(col);
        if (width >= 0)
            WriteSettingDword(kSettingsRoot, keyPath, FormatC("Col%i", col),
                              static_cast<std::uint32_t>(width));
    }
}

int LoadGridColumnWidths(CGridCtrl &grid, const char *keyPath)
{
    const std::uint32_t stored = ReadSettingDword(kSettingsRoot, keyPath, "NCols", 0);
    // A count no grid can have (a damaged store) counts as nothing stored: the grid then sizes
    // its columns to their contents.
    const int count = stored > 0x7fffffffu ? 0 : static_cast<int>(stored);
    // Widths for columns the grid does not have are not even read: a damaged count must not
    // make the start-up walk billions of keys.
    const int known = std::min(count, grid.GetColumnCount());
    for (int col = 0; col < known; ++col) {
        const std::uint32_t width = ReadSettingDword(kSettingsRoot, keyPath, FormatC("Col%i", col), 0);
        grid.SetColumnWidth(col, static_cast<int>(std::clamp<std::uint32_t>(width, 1, kMaxWidth)));
    }
    return count;
}

void FitColumnsToSamples(CGridCtrl &grid, const std::vector<std::string> &samples)
{
    const CGridDefaultCell *heading = grid.GetDefaultCell(true, false);
    const CGridDefaultCell *body = grid.GetDefaultCell(false, false);
    QFont bold = *body->GetFontObject();
    bold.setBold(true);
    const QFontMetrics headingMetrics(*heading->GetFontObject());
    const QFontMetrics bodyMetrics(bold);
    // The margin the cells keep on both sides of their text, and a pixel more each side.
    const int margin = 2 * static_cast<int>(std::max(heading->GetMargin(), body->GetMargin())) + 2;
    for (int col = 0; col < grid.GetColumnCount(); ++col) {
        int need = grid.GetFixedRowCount() > 0
                       ? headingMetrics.horizontalAdvance(grid.GetItemText(0, col)) + margin
                       : 0;
        if (static_cast<std::size_t>(col) < samples.size() && !samples[static_cast<std::size_t>(col)].empty())
            need = std::max(need, bodyMetrics.horizontalAdvance(QString::fromLatin1(samples[static_cast<std::size_t>(col)]))
                                      + margin);
        if (grid.GetColumnWidth(col) < need)
            grid.SetColumnWidth(col, need);
    }
}

int WidthForAllColumns(const CGridCtrl &grid)
{
    int width = 2 * grid.frameWidth() + grid.verticalScrollBar()->sizeHint().width();
    for (int col = 0; col < grid.GetColumnCount(); ++col)
        width += std::max(grid.GetColumnWidth(col), 0);
    return width;
}
