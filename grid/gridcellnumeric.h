#pragma once

#include "grid/gridcell.h"

// A cell whose in-place editor takes digits only (the transponder column of the assignments).
class CGridCellNumeric : public CGridCell
{
public:
    static constexpr const char *ClassName = "CGridCellNumeric";
    const char *GetClassName() const override { return ClassName; }

    bool Edit(int row, int col, GridRect rect, QPoint point, int id, int character) override;
};
