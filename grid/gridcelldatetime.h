#pragma once

#include "grid/gridcell.h"

#include <ctime>

// A cell holding a date or a time of day, picked with a date and time picker.
class CGridCellDateTime : public CGridCell
{
public:
    static constexpr const char *ClassName = "CGridCellDateTime";
    static constexpr unsigned kShortDate = 0;
    static constexpr unsigned kTimeFormat = 9;

    CGridCellDateTime();
    explicit CGridCellDateTime(unsigned style);
    const char *GetClassName() const override { return ClassName; }

    void Init(unsigned style);
    void SetTime(std::time_t time);
    std::time_t *GetTime() { return &m_time; }

    QWidget *GetEditWnd() const override { return m_editWnd; }
    bool Edit(int row, int col, GridRect rect, QPoint point, int id, int character) override;

private:
    std::time_t m_time;
    unsigned m_style = 0;
};
