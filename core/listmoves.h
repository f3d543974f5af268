#pragma once

#include <algorithm>
#include <cstddef>

// The operator's moves of one entry of an ordered list (the official results, the line-up):
// Top, Up, Down and Bottom act on the entry of 1-based row s of a list of n entries.
enum class ListMove
{
    Top,
    Up,
    Down,
    Bottom,
};

// The row the entry of row s reaches, or 0 when the move does nothing there (no row chosen,
// the first row moved up, the last one down, a row beyond the list).
int MovedRow(ListMove move, int row, int count);

// Moves the entry of the row in a list with index access, insert and erase (a vector); the
// row it reached, or 0 when nothing moved.
template<typename List>
int MoveListEntry(List &list, ListMove move, int row)
{
    const int to = MovedRow(move, row, static_cast<int>(list.size()));
    if (to == 0)
        return 0;
    const auto from = list.begin() + (row - 1);
    const auto target = list.begin() + (to - 1);
    if (to < row)
        std::rotate(target, from, from + 1);
    else
        std::rotate(from, from + 1, target + 1);
    return to;
}
