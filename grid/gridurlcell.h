#pragma once

#include "grid/gridcell.h"

#include <functional>

// Opens an address the operator clicked; replaced in tests.
using UrlOpener = std::function<void(const QString &url)>;
UrlOpener SetUrlOpener(UrlOpener opener);

// A cell whose text may hold a link; a click on the link opens it.
class CGridURLCell : public CGridCell
{
public:
    static constexpr const char *ClassName = "CGridURLCell";

    CGridURLCell();
    const char *GetClassName() const override { return ClassName; }

    // The link word under a point relative to the cell, empty when there is none.
    QString LinkAt(QPoint pointInCell) const;

    bool Draw(QPainter *painter, int row, int col, GridRect rect, bool eraseBackground = true) override;
    bool Edit(int row, int col, GridRect rect, QPoint point, int id, int character) override
    {
        return false;
    }
    void OnClick(QPoint pointInCell) override;
    bool OnSetCursor() override;

private:
    COLORREF m_linkColor;
    bool m_autoLaunch = true;
    GridRect m_rect;
};

// The address a link word opens, or empty when its scheme is not one the desk opens (web, FTP
// and mail addresses only: a "file:" word must not start a local program).
QString SafeUrlOf(const QString &word);
