#pragma once

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>

// The value types every part of the grid shares: colours as 0x00BBGGRR numbers with a marker
// for "as the default cell", the owner's value, text drawing flags and rectangles whose right
// and bottom edges are exclusive when filled, as the grid's geometry counts them.

using COLORREF = std::uint32_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

// The colour of the cell's default cell.
constexpr COLORREF CLR_DEFAULT = 0xFF000000;

constexpr COLORREF RGB(int red, int green, int blue)
{
    return COLORREF(red & 0xFF) | (COLORREF(green & 0xFF) << 8) | (COLORREF(blue & 0xFF) << 16);
}
constexpr int GetRValue(COLORREF color) { return int(color & 0xFF); }
constexpr int GetGValue(COLORREF color) { return int((color >> 8) & 0xFF); }
constexpr int GetBValue(COLORREF color) { return int((color >> 16) & 0xFF); }

QColor ColorRefToQColor(COLORREF color);
COLORREF QColorToColorRef(const QColor &color);

// The desktop colours the grid follows, read from the application palette.
enum class SystemColor {
    WindowText,
    Window,
    ButtonFace,
    ButtonShadow,
    ButtonHighlight,
    DarkShadow,
    Highlight,
    HighlightText,
    InfoBackground,
    InfoText
};
COLORREF GetSystemColor(SystemColor which);

// Text drawing flags of a cell's format.
enum : unsigned {
    DT_TOP = 0x0,
    DT_LEFT = 0x0,
    DT_CENTER = 0x1,
    DT_RIGHT = 0x2,
    DT_VCENTER = 0x4,
    DT_BOTTOM = 0x8,
    DT_WORDBREAK = 0x10,
    DT_SINGLELINE = 0x20,
    DT_EXPANDTABS = 0x40,
    DT_NOCLIP = 0x100,
    DT_CALCRECT = 0x400,
    DT_NOPREFIX = 0x800,
    DT_END_ELLIPSIS = 0x8000
};

// Key codes as the grid and its editors pass them between each other: the key that ended an
// edit goes on to the grid as a key press.
enum : unsigned {
    VK_LBUTTON = 0x01,
    VK_BACK = 0x08,
    VK_TAB = 0x09,
    VK_RETURN = 0x0D,
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_PRIOR = 0x21,
    VK_NEXT = 0x22,
    VK_END = 0x23,
    VK_HOME = 0x24,
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_INSERT = 0x2D,
    VK_DELETE = 0x2E
};

// A rectangle by its edges; a fill covers left..right-1 and top..bottom-1.
struct GridRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    GridRect() = default;
    GridRect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsRectEmpty() const { return right <= left || bottom <= top; }
    bool PtInRect(QPoint point) const
    {
        return point.x() >= left && point.x() < right && point.y() >= top && point.y() < bottom;
    }
    QPoint TopLeft() const { return QPoint(left, top); }
    void DeflateRect(int l, int t, int r, int b)
    {
        left += l;
        top += t;
        right -= r;
        bottom -= b;
    }
    // The pixels a fill of this rectangle covers.
    QRect ToQRect() const { return QRect(left, top, right - left, bottom - top); }
    static GridRect FromQRect(const QRect &rect)
    {
        return GridRect(rect.left(), rect.top(), rect.left() + rect.width(),
                        rect.top() + rect.height());
    }
    bool operator==(const GridRect &other) const = default;
};

// The images of a grid's cells; the grid does not own the list.
using GridImageList = QList<QPixmap>;
