#pragma once

#include <QSize>

class QFont;

// Dialog layouts are given in dialog units, which follow the dialog's font: a horizontal unit
// is a quarter of the font's average character width, a vertical unit an eighth of its height.
QSize DialogUnitsToPixels(const QFont &font, int width, int height);
