#pragma once

#include <QRect>

#include <optional>

// The place on the screen of a floating window, kept in the settings under a key path of the
// window's own with the values "Top", "Left", "Bottom" and "Right" (pixels, screen
// coordinates), so that the window comes back where the operator left it.

// The stored rectangle, or nothing while no place with a width and a height is stored.
std::optional<QRect> StoredWindowPlace(const char *keyPath);
void StoreWindowPlace(const char *keyPath, const QRect &place);
