#pragma once

#include "engine/crossingrecord.h"
#include "engine/racerlist.h"
#include "grid/gridtypes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CRaceData;
struct GridItem;

// The cells of the Timing page's two crossing panes, computed from the race data store: how
// each crossing was scored, in its index tags, its row colour and its texts. Times use the
// "Precision" option, times of day "PrecisionCrossTime" and the decoder's ticks per second;
// power is shown as the decoder type reports it. The caller holds the race-data mutex.

inline constexpr int kAllCrossingsColumnCount = 9;
inline constexpr int kSingleCrossingsColumnCount = 8;

// The images of the index column: a lap whose count was forced, and the finish flag.
inline constexpr int kForceCountImage = 0;
inline constexpr int kFinishFlagImage = 1;

// Weights of the cell's font; 0 leaves the default cell's font.
inline constexpr int kNormalWeight = 400;
inline constexpr int kBoldWeight = 700;
inline constexpr int kLeaderIndexWeight = 800;

struct CrossingCell
{
    std::string text;
    COLORREF back = CLR_DEFAULT;
    COLORREF textColor = CLR_DEFAULT;
    int weight = 0;
    int image = -1;
};

// What the cells read of the race data besides the crossing: the racers (car numbers, names,
// qualifying times) and the session's figures.
struct CrossingCellRace
{
    const RacerList *racers = nullptr;
    bool qualify = false;
    bool countFirstCross = false;
    bool lapFromStart = false;
    bool timing = false;
    float trackLength = 0.0f;
    float breakoutSec = 0.0f;
    double timeCorrection = 0.0;

    // The race data's as they stand; the racers are the race data's own.
    static CrossingCellRace Of(const CRaceData &race);
};

// A cell of the all-crossings pane: row r >= 1 shows entry r - 1 of the log, markers
// included, with the lap leaders bold on blue; rows past the log are empty.
CrossingCell AllCrossingsCell(const CRaceData &race, int row, int col, int decoderType);
// The same for the row's entry (null past the log), which leads its lap or not.
CrossingCell AllCrossingsCellOf(const CrossingCellRace &race, const CrossingRecord *entry, bool leads, int row,
                                int col, int decoderType);

// The all-crossings pane's cells of the log as it stood when copied (under the race-data
// mutex, which the copy takes): a printout laid out on a thread of its own shows the rows the
// operator asked for, whatever comes in meanwhile, and never waits for the mutex.
class AllCrossingsCopy
{
public:
    AllCrossingsCopy(const CRaceData &race, int decoderType);
    AllCrossingsCopy(const AllCrossingsCopy &) = delete;
    AllCrossingsCopy &operator=(const AllCrossingsCopy &) = delete;
    CrossingCell Cell(int row, int col) const;

private:
    std::vector<CrossingRecord> m_crossings;
    std::vector<std::uint8_t> m_leadsLap; // of each entry
    RacerList m_racers;
    CrossingCellRace m_race;
    int m_decoderType;
};

// A cell of the single-racer pane: `entry` is the row's crossing (the racer's or a counter
// marker), null for an empty row.
CrossingCell SingleCrossingsCell(const CRaceData &race, const CrossingRecord *entry, int row,
                                 int col, int decoderType);
CrossingCell SingleCrossingsCellOf(const CrossingCellRace &race, const CrossingRecord *entry, int row, int col,
                                   int decoderType);

// The single-racer pane's cells of its rows as they stood when copied, as the all-crossings
// pane's copy: entryOfRow gives each row's entry (null for none) under the race-data mutex,
// which the copy takes; rows from `rows` on are empty.
class SingleCrossingsCopy
{
public:
    SingleCrossingsCopy(const CRaceData &race, int decoderType, int rows,
                        const std::function<const CrossingRecord *(int row)> &entryOfRow);
    SingleCrossingsCopy(const SingleCrossingsCopy &) = delete;
    SingleCrossingsCopy &operator=(const SingleCrossingsCopy &) = delete;
    CrossingCell Cell(int row, int col) const;

private:
    std::vector<CrossingRecord> m_entries; // of rows 1 on
    std::vector<bool> m_inRow;
    RacerList m_racers;
    CrossingCellRace m_race;
    int m_decoderType;
};

// Whether "Hide Filtered" (a crossing that missed the minimum power) or "Hide Deleted" hides
// the crossing's row.
bool IsHiddenCrossing(const CrossingRecord &crossing);

// The cell as a virtual grid's item: its text, image, and the colours and weight it has of its
// own (the default cell's otherwise).
void ApplyCrossingCell(GridItem &item, const CrossingCell &cell);
