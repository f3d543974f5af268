/*
 * Turns a move into a target row by range checks alone: row 3 of 5 goes to 1, 2, 4 or 5.
 */
#include "core/listmoves.h"

int MovedRow(ListMove move, int row, int count)
{
    switch (move) {
    case ListMove::Top: return row >= 2 && row <= count ? 1 : 0;
    case ListMove::Up: return row >= 2 && row <= count ? row - 1 : 0;
    case ListMove::Down: return row >= 1 && row < count ? row + 1 : 0;
    case ListMove::Bottom: return row >= 1 && row < count ? count : 0;
    }
    return 0;
}
