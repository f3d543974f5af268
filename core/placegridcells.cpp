/*
 * Turns a grid position into the text of one cell, and for the race view's place column into its
 * image as well. Both views go the same way: row 0 is answered from a heading table, a row outside
 * the data gives an empty cell, and CommonText is tried before the view's own switch takes the
 * columns it leaves out. The race view indexes m_racers and the qualifying view m_sortedRacers, so
 * one row number can name different racers in the two.
 */
#include "core/placegridcells.h"

#include "engine/options.h"
#include "engine/racedata.h"
#include "engine/racerlag.h"
#include "engine/texthelpers.h"
#include "links/viewermessages.h"
#include "platform/cformat.h"

#include <optional>

namespace {

const char *const kRaceHeadings[kPlaceGridColumnCount] = {
    "Place", "No.", "Name", "Trns ID", "Laps", "Lag", "Scored Time", "Total Time", "Adjust"};
const char *const kQualifyHeadings[kQualifyGridColumnCount] = {
    "Place", "No.", "Name", "Trns ID", "Laps", "Fast Lap", "Fast Time", "Last Time"};
const char *const kNoTime = "---";

// The values are column numbers and follow the order of kRaceHeadings. The first five also serve
// the qualifying view, so a column inserted before kLag shifts both views and both heading tables.
enum RaceColumn { kPlace, kCarNo, kName, kTxId, kLaps, kLag, kScoredTime, kTotalTime, kAdjust };
// Starts at 5, after the shared columns, so these values equal kLag, kScoredTime and kTotalTime: a
// column number means something only together with its view.
enum QualifyColumn { kFastLap = 5, kFastTime, kLastTime };

unsigned Precision()
{
    return g_Precision.load();
}

std::string TicksText(std::int64_t ticks, unsigned precision)
{
    // The cast makes this a floating-point division, so fractions of a second survive: 12345 ticks
    // at 1000 per second give 12.345.
    return FormatElapsed(static_cast<double>(ticks) / g_TicksPerSecond.load(), precision);
}

std::string NameText(const RacerRecord &racer)
{
    const std::string joined = racer.m_firstName + " " + racer.m_lastName;
    // A missing first name leaves the joining blank in front, which is cut off here. With both
    // names empty only that blank is left, nothing is found, and the text is empty.
    const std::size_t first = joined.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : joined.substr(first);
}

std::string AdjustText(const RacerRecord &racer)
{
    std::string text = FormatC("%i", racer.m_adjust);
    // An adjustment of -1 with the notes "jump " gives "-1:jump"; notes that are empty or all
    // blanks add no colon either.
    const std::size_t last = racer.m_notes.find_last_not_of(' ');
    if (last != std::string::npos)
        text += ":" + racer.m_notes.substr(0, last + 1);
    return text;
}

// The columns both views show alike.
std::optional<std::string> CommonText(const CRaceData &race, const RacerRecord &racer, int row,
                                      int col)
{
    switch (col) {
    case kPlace: return FormatC("%i", row);
    case kCarNo: return racer.m_carNo;
    case kName: return NameText(racer);
    case kLaps: return ShownLapsText(racer, race.m_bCountFirstCross != 0);
    // No value means that the column is not a shared one. That differs from a shared column with
    // an empty text, such as a racer without a car number, so callers test the optional and not
    // the string.
    default: return std::nullopt;
    }
}

PlaceGridCell Heading(const char *const *headings, int count, int col)
{
    PlaceGridCell cell;
    if (col >= 0 && col < count)
        cell.text = headings[col];
    return cell;
}

} // namespace

PlaceGridCell RaceViewCell(const CRaceData &race, int row, int col)
{
    const bool qualifying = race.m_bQualify != 0;
    if (row == 0) {
        PlaceGridCell cell = Heading(kRaceHeadings, kPlaceGridColumnCount, col);
        // These two headings go with the qualifying branches of kLag and kAdjust below; change
        // them together.
        if (qualifying && col == kLag)
            cell.text = "Fast Time";
        if (qualifying && col == kAdjust)
            cell.text = "Last Laptime";
        return cell;
    }
    PlaceGridCell cell;
    const std::size_t count = static_cast<std::size_t>(row);
    // Row 0 was answered above, so past this check count is at least 1 and count - 1 is a valid
    // index: row 1 reads m_racers[0]. With 10 racers and 3 crossings, rows 1 to 3 are filled.
    if (row < 0 || race.m_racers.GetCount() < count || race.m_crossings.size() < count)
        return cell;
    const RacerRecord &racer = race.m_racers[count - 1];
    if (const std::optional<std::string> common = CommonText(race, racer, row, col)) {
        cell.text = *common;
        // The finished image wins when both flags are set.
        if (col == kPlace)
            cell.image = racer.m_bFinished              ? kFinishedImage
                         : racer.m_bCountedSinceLeaderLap ? kCountedSinceLeaderImage
                                                          : kNoPlaceImage;
        return cell;
    }
    switch (col) {
    case kTxId:
        cell.text = FormatC(racer.m_bBatterySeen ? "%i: Batt" : "%i", racer.m_txId);
        break;
    case kLag:
        // The lag is taken against the first racer of the list, which exists because the row check
        // has passed.
        cell.text = qualifying ? TicksText(racer.m_bestLap, Precision())
                               : LagText(race.m_racers[0], racer, Precision(), "%lli Laps");
        break;
    case kScoredTime:
        // This test is the racer's own, while the total time below depends on the highest lap of
        // the whole race.
        if (racer.m_laps > 0)
            cell.text = TicksText(racer.m_lapTimeSum, Precision());
        break;
    case kTotalTime:
        if (race.m_highestLap > 0)
            cell.text = TicksText(racer.m_totalTime, Precision());
        break;
    case kAdjust:
        if (!qualifying) {
            cell.text = AdjustText(racer);
        } else {
            const CrossingRecord *last = FindLastCountedCrossing(race, racer.m_txId);
            // The lap time is the gap to the crossing's m_prevTime, given here with a fixed
            // precision of 3 rather than the option's.
            cell.text = last ? TicksText(last->m_time - last->m_prevTime, 3) : kNoTime;
        }
        break;
    default:
        break;
    }
    return cell;
}

PlaceGridCell QualifyViewCell(const CRaceData &race, int row, int col)
{
    if (row == 0)
        return Heading(kQualifyHeadings, kQualifyGridColumnCount, col);
    PlaceGridCell cell;
    const std::size_t count = static_cast<std::size_t>(row);
    if (row < 0 || race.m_sortedRacers.GetSize() < count || race.m_crossings.size() < count)
        return cell;
    const RacerRecord &racer = race.m_sortedRacers[count - 1];
    // The row is blanked, not closed up: the racers after it keep their row numbers.
    if (racer.m_validCrossings <= 0)
        return cell;
    if (const std::optional<std::string> common = CommonText(race, racer, row, col)) {
        cell.text = *common;
        return cell;
    }
    switch (col) {
    case kTxId:
        cell.text = FormatC("%i", racer.m_txId);
        break;
    case kFastLap:
        cell.text = FormatC("%i", racer.m_bestLapNo);
        break;
    case kFastTime:
        cell.text = racer.m_laps < 2 ? kNoTime : TicksText(racer.m_bestLap, Precision());
        break;
    case kLastTime: {
        const CrossingRecord *last = FindLastCountedCrossing(race, racer.m_txId);
        // The null test must come before m_lap is read. A last crossing on a lap below 2 shows the
        // dashes, as a fast time does with fewer than two laps.
        cell.text = last && last->m_lap >= 2 ? TicksText(last->m_time - last->m_prevTime, Precision())
                                             : kNoTime;
        break;
    }
    default:
        break;
    }
    return cell;
}
