#pragma once

#include "grid/cellrange.h"
#include "grid/griditem.h"

class CGridCtrl;
class QWidget;

// What a grid tells its owner. Every record starts with its header; the owner reads it during
// the call only and answers synchronously, so that a negative answer can refuse.

enum : int {
    NM_CLICK = -2,
    NM_DBLCLK = -3,
    NM_RCLICK = -5,
    GN_SELCHANGING = -100,
    GN_SELCHANGED = -101,
    GN_DELETEKEY = -103,
    GN_BEGINEDIT = -105,
    GN_ENDEDIT = -106,
    GN_BEGINDRAG = -109,
    GN_CACHEHINT = -113,
    GN_GETDISPINFO = -150,
    GN_NEWROW = -19,
    GN_COMBO_SELCHANGE = 1
};

struct GridNotifyHeader
{
    QWidget *hwndFrom = nullptr; // the grid, or the in-place editor that sent it
    int idFrom = 0;
    int code = 0;
};

struct GridNotify
{
    GridNotifyHeader hdr;
    int row = -1;
    int col = -1;
};

struct GridDispInfo
{
    GridNotifyHeader hdr;
    GridItem item;
};

struct GridCacheHint
{
    GridNotifyHeader hdr;
    CellRange range;
};

// The record a header starts; the code says which it is.
template <class Record> Record *NotifyRecord(GridNotifyHeader *header)
{
    return reinterpret_cast<Record *>(header);
}

// Fills a cell of a virtual grid on demand; the result is not used.
using GridCellCallback = bool (*)(GridDispInfo *info, LPARAM param);

// The page or dialog that holds a grid.
class CGridOwner
{
public:
    virtual ~CGridOwner() = default;

    // A notification sent with the grid's control id; the answer goes back to the grid.
    virtual LRESULT OnGridNotify(int controlId, GridNotifyHeader *header) = 0;
    // Posted after a left button release whose press lay on a cell.
    virtual void OnGridCommand(int controlId, CGridCtrl *grid) {}
};
