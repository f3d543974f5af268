#include "ui/dialogs/gridcolumnwidths.h"

#include "engine/settingsstore.h"
#include "grid/gridctrl.h"
#include "platform/cformat.h"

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
