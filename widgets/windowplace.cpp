/*
 * Saves a window rectangle as four edges and rebuilds it from them, with right and bottom lying
 * just past the last pixel.
 */
#include "widgets/windowplace.h"

#include "engine/settingsstore.h"

#include <cstdint>

namespace {

std::int32_t ReadEdge(const char *keyPath, const char *name)
{
    // Missing values read as 0, so an unused key gives an empty rectangle and thus no place. The
    // signed cast restores negative coordinates stored as unsigned.
    return static_cast<std::int32_t>(ReadSettingDword(kSettingsRoot, keyPath, name, 0));
}

void WriteEdge(const char *keyPath, const char *name, int value)
{
    WriteSettingDword(kSettingsRoot, keyPath, name, static_cast<std::uint32_t>(value));
}

} // namespace

std::optional<QRect> StoredWindowPlace(const char *keyPath)
{
    const std::int32_t top = ReadEdge(keyPath, "Top");
    const std::int32_t left = ReadEdge(keyPath, "Left");
    const std::int32_t bottom = ReadEdge(keyPath, "Bottom");
    const std::int32_t right = ReadEdge(keyPath, "Right");
    if (right - left == 0 || bottom - top == 0)
        return std::nullopt;
    return QRect(left, top, right - left, bottom - top);
}

void StoreWindowPlace(const char *keyPath, const QRect &place)
{
    WriteEdge(keyPath, "Top", place.top());
    WriteEdge(keyPath, "Left", place.left());
    // QRect::bottom() is one less than top plus height, so using it would shrink the window by a
    // pixel on each save and restore.
    WriteEdge(keyPath, "Bottom", place.top() + place.height());
    WriteEdge(keyPath, "Right", place.left() + place.width());
}
