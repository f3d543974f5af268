/*
 * Gives a template cell its starting format, size and font. Each font set while an application
 * exists also yields a margin one space wide and a new default size.
 */
#include "grid/griddefaultcell.h"

#include <QApplication>
#include <QFontMetrics>

CGridDefaultCell::CGridDefaultCell()
{
    m_format = DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER;
    m_size = QSize(30, 10);
    if (qApp) {
        const GridLogFont messageFont = QFontToLogFont(QApplication::font());
        SetFont(&messageFont);
    }
}

void CGridDefaultCell::SetFont(const GridLogFont *font)
{
    if (!font)
        return;
    m_fontObject = LogFontToQFont(*font);
    CGridCell::SetFont(font);
    if (!qApp) {
        // Without a screen to measure on.
        m_margin = 3;
        m_size = QSize(40, 16);
        return;
    }
    const QFontMetrics metrics(m_fontObject);
    m_margin = unsigned(metrics.horizontalAdvance(QLatin1Char(' ')));
    // Integer arithmetic: a font height of 15 gives 15 * 3 / 2 = 22 pixels.
    m_size = QSize(metrics.horizontalAdvance(QStringLiteral(" XXXXXXXXXXXX ")),
                   metrics.height() * 3 / 2);
}
