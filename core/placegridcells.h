#pragma once

#include <string>

class CRaceData;
struct RacerRecord;

// The cells of the Timing page's place grid, computed from the race data store: the race
// view shows the standings, the qualifying view the qualifying order. Row 0 holds the
// headings; a row beyond the racers, or beyond the number of crossings in the log, is empty,
// as is a qualifying row whose racer has no valid crossing. Times use the "Precision" option
// and the decoder's ticks per second. The caller holds the race-data mutex.

// The columns of the two views.
inline constexpr int kPlaceGridColumnCount = 9;
inline constexpr int kQualifyGridColumnCount = 8;

// The images of the race view's "Place" column.
inline constexpr int kNoPlaceImage = -1;
inline constexpr int kFinishedImage = 1;
inline constexpr int kCountedSinceLeaderImage = 2;

struct PlaceGridCell
{
    std::string text;
    int image = kNoPlaceImage;
};

// A cell of the race view. With a qualifying session in the store (a qualifying results file
// read while the race view is shown), "Lag" and "Adjust" give way to the racer's fast time and
// last lap time.
PlaceGridCell RaceViewCell(const CRaceData &race, int row, int col);

// A cell of the qualifying view.
PlaceGridCell QualifyViewCell(const CRaceData &race, int row, int col);
