#include "platform/qt/dialogunits.h"

#include <QFont>
#include <QFontMetrics>

namespace {

// The average width of the letters, rounded, as dialog units are measured.
int AverageCharWidth(const QFontMetrics &metrics)
{
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return (letters / 26 + 1) / 2;
}

int Scale(int units, int base, int per)
{
    return (units * base + per / 2) / per;
}

} // namespace

QSize DialogUnitsToPixels(const QFont &font, int width, int height)
{
    const QFontMetrics metrics(font);
    return {Scale(width, AverageCharWidth(metrics), 4), Scale(height, metrics.height(), 8)};
}
