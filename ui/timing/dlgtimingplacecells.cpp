// The place grid's cells, produced on demand for the view shown: the race view's standings or
// the qualifying order. Each request holds the race-data mutex for the whole cell.

#include "ui/timing/dlgtiming.h"

#include "core/placegridcells.h"
#include "engine/racedata.h"
#include "grid/gridnotify.h"

#include <mutex>

namespace {

using CellOf = PlaceGridCell (*)(const CRaceData &race, int row, int col);

void FillCell(const CRaceData &race, GridDispInfo *info, CellOf cellOf)
{
    PlaceGridCell cell;
    {
        std::lock_guard lock(race.Mutex());
        cell = cellOf(race, info->item.row, info->item.col);
    }
    info->item.text = QString::fromLatin1(cell.text);
    info->item.image = cell.image;
}

} // namespace

bool CDlgTiming::PlaceGridCallback(GridDispInfo *info, LPARAM param)
{
    FillCell(reinterpret_cast<CDlgTiming *>(param)->m_race, info, &RaceViewCell);
    return true;
}

bool CDlgTiming::QualifyGridCallback(GridDispInfo *info, LPARAM param)
{
    FillCell(reinterpret_cast<CDlgTiming *>(param)->m_race, info, &QualifyViewCell);
    return true;
}
