/*
 * Converts between the grid's packed colour numbers and Qt colours, and answers requests for
 * desktop colours from the application palette.
 */
#include "grid/gridtypes.h"

#include <QApplication>
#include <QPalette>

// The top byte is ignored, so CLR_DEFAULT would come out as black; callers test for it first, as
// the title tip's paintEvent does.
QColor ColorRefToQColor(COLORREF color)
{
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

// Alpha is dropped and the top byte stays zero, so the result can never equal CLR_DEFAULT.
COLORREF QColorToColorRef(const QColor &color)
{
    return RGB(color.red(), color.green(), color.blue());
}

COLORREF GetSystemColor(SystemColor which)
{
    // Read anew on each call, so a changed palette takes effect without any cached colour to
    // refresh.
    const QPalette palette = QApplication::palette();
    switch (which) {
    case SystemColor::WindowText:
        return QColorToColorRef(palette.color(QPalette::WindowText));
    case SystemColor::Window:
        return QColorToColorRef(palette.color(QPalette::Base));
    case SystemColor::ButtonFace:
        return QColorToColorRef(palette.color(QPalette::Button));
    case SystemColor::ButtonShadow:
        return QColorToColorRef(palette.color(QPalette::Mid));
    case SystemColor::ButtonHighlight:
        return QColorToColorRef(palette.color(QPalette::Light));
    case SystemColor::DarkShadow:
        return QColorToColorRef(palette.color(QPalette::Shadow));
    case SystemColor::Highlight:
        return QColorToColorRef(palette.color(QPalette::Highlight));
    case SystemColor::HighlightText:
        return QColorToColorRef(palette.color(QPalette::HighlightedText));
    case SystemColor::InfoBackground:
        return QColorToColorRef(palette.color(QPalette::ToolTipBase));
    case SystemColor::InfoText:
        return QColorToColorRef(palette.color(QPalette::ToolTipText));
    }
    return 0;
}
