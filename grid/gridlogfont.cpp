/*
 * Converts between GridLogFont and QFont in both directions and compares two descriptions.
 */
#include "grid/gridlogfont.h"

#include <QFontInfo>
#include <QFontMetrics>

#include <algorithm>
#include <cstring>

bool GridLogFont::operator==(const GridLogFont &other) const
{
    // The fields add up to the asserted 60 bytes, so no padding enters the comparison; all 32 name
    // bytes count.
    return std::memcmp(this, &other, sizeof(GridLogFont)) == 0;
}

QFont LogFontToQFont(const GridLogFont &logFont)
{
    QFont font;
    if (logFont.faceName[0] != '\0')
        font.setFamily(QString::fromLatin1(logFont.faceName, int(strnlen(logFont.faceName, 32))));
    if (logFont.height < 0) {
        font.setPixelSize(-logFont.height);
    } else if (logFont.height > 0) {
        // A cell height includes the internal leading: shrink until the font's height fits.
        int pixels = logFont.height;
        // Height 16 starts at 16 pixels and steps down while the measured height exceeds 16,
        // stopping at 1 pixel at the latest.
        font.setPixelSize(pixels);
        while (pixels > 1 && QFontMetrics(font).height() > logFont.height)
            font.setPixelSize(--pixels);
    }
    if (logFont.weight > 0)
        font.setWeight(QFont::Weight(std::clamp(int(logFont.weight), 1, 1000)));
    font.setItalic(logFont.italic != 0);
    font.setUnderline(logFont.underline != 0);
    font.setStrikeOut(logFont.strikeOut != 0);
    return font;
}

GridLogFont QFontToLogFont(const QFont &font)
{
    GridLogFont logFont;
    int pixels = font.pixelSize();
    // A font sized in points reports -1 pixels, so QFontInfo supplies the resolved size.
    if (pixels <= 0)
        pixels = QFontInfo(font).pixelSize();
    logFont.height = -pixels;
    logFont.weight = font.weight();
    logFont.italic = font.italic() ? 1 : 0;
    logFont.underline = font.underline() ? 1 : 0;
    logFont.strikeOut = font.strikeOut() ? 1 : 0;
    const QByteArray face = font.family().toLatin1();
    // Copying at most 31 bytes leaves the last zero from the initializer as terminator.
    std::strncpy(logFont.faceName, face.constData(), sizeof logFont.faceName - 1);
    return logFont;
}
