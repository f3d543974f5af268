/*
 * Changes the crossing log and a racer's lap adjustment by hand, and reads what the Notes command
 * and the place grid need. LogRows turns a selection's 1-based rows into log indices and
 * PlaceForRow finds where a hand-made entry goes; a change of the log is reported to the race
 * through LogInserted, LogRemoved or LogChangedFrom while the mutex is still held. Some edits call
 * others with the lock held, as DeleteCrossings calls DeleteCrossing, so the mutex has to be one
 * that the same thread can lock again. Pointers and iterators into the log must not be used after
 * an insert or erase.
 */
#include "core/crossingedits.h"

#include "engine/options.h"
#include "engine/raceengine.h"
#include "platform/cformat.h"

#include <algorithm>
#include <limits>
#include <mutex>

namespace {

// Copies the flag state only. The deletion and count bytes stay as they are in the target, so an
// entry made beside a deleted crossing is not itself deleted.
void CopyStateBytes(CrossingRecord &to, const CrossingRecord &from)
{
    to.m_bPreStart = from.m_bPreStart;
    to.m_bCaution = from.m_bCaution;
    to.m_bCautionScore = from.m_bCautionScore;
    to.m_bRestart = from.m_bRestart;
    to.m_bYellowFrozen = from.m_bYellowFrozen;
}

// The selected rows that lie in a log of n entries, as indices of the log.
struct LogRows
{
    int first;
    int last; // inclusive; below first when none lies in the log

    // Clips the rows to the log: with 5 entries, rows 0 to 9 give indices 0 to 4, while row 6
    // alone gives first 5 and last 4, which is empty. Loops from first to last, or back, then run
    // zero times. The comparison is made in long long so that the int row and the unsigned size
    // meet in one signed type.
    LogRows(int firstRow, int lastRow, std::size_t n)
        : first(std::max(firstRow, 1) - 1),
          last(static_cast<int>(std::min<long long>(lastRow, static_cast<long long>(n))) - 1)
    {
    }
    bool Empty() const { return last < first; }
};

// The time of an entry; the finish flag has none of its own (it is logged with 0) and stands
// at the time of the entry before it, or after it when it comes first.
std::int64_t TimeAt(const CrossingArray &log, std::size_t index)
{
    // Starts at the entry itself. The test comes before the decrement, so the unsigned index
    // reaches 0 and stops there without wrapping.
    for (std::size_t i = index + 1; i-- > 0;)
        if (log[i].m_txId != kFinishMarkerTx)
            return log[i].m_time;
    // Reached only when everything up to and including the entry is a finish flag.
    for (std::size_t i = index + 1; i < log.size(); ++i)
        if (log[i].m_txId != kFinishMarkerTx)
            return log[i].m_time;
    return 0;
}

// Where an entry made by hand for a row goes and when it happened, with the entry whose state
// bytes it takes: before the row's entry, halfway to the one before it (a second before the
// first), or a second after the last entry for the row after the log.
struct RowPlace
{
    std::size_t index;
    std::int64_t time;
    // Points into the log, so what is needed from it has to be copied before the new entry is
    // inserted.
    const CrossingRecord *neighbour;
};

std::optional<RowPlace> PlaceForRow(const CrossingArray &log, int row)
{
    const std::size_t n = log.size();
    const std::int64_t second = g_TicksPerSecond.load();
    // The empty log is refused first: row 1 would otherwise pass as the row after the log, and
    // log[n - 1] below would read outside it.
    if (n == 0 || row < 1 || static_cast<std::size_t>(row) > n + 1)
        return std::nullopt;
    const auto at = static_cast<std::size_t>(row - 1);
    if (at == n)
        return RowPlace{n, TimeAt(log, n - 1) + second, &log[n - 1]};
    // Entries at 1000 and 3000 give 2000 for the row of the second. With a finish flag between
    // them, the flag's own row gives 1000, as both times come from the crossing before it, and the
    // row after the flag still gives 2000.
    const std::int64_t time = at == 0 ? TimeAt(log, 0) - second
                                      : (TimeAt(log, at) + TimeAt(log, at - 1)) / 2;
    return RowPlace{at, time, &log[at]};
}

// Builds the record without touching the log. The flags entry supplies the state bytes and the
// marker offset, the racer's standing the lap number. The caller holds the mutex, since the racers
// are read here.
CrossingRecord ManualCrossing(std::int32_t txId, std::int64_t time, const CrossingRecord &flags,
                              const CRaceData &race)
{
    CrossingRecord crossing{};
    crossing.m_txId = txId;
    crossing.m_time = time;
    crossing.m_hits = 255;
    crossing.m_power = 200;
    crossing.m_bManual = 1;
    crossing.m_bCounted = 1;
    // Not filtered: a hand-made crossing has met the limits a decoder crossing is held to.
    crossing.m_bMinTimeOk = 1;
    crossing.m_bMinPowerOk = 1;
    CopyStateBytes(crossing, flags);
    crossing.m_markerOffset = flags.m_markerOffset;
    RacerRecord racer;
    // A racer with 4 valid crossings gets lap 5; one who is not among the racers yet gets lap 1.
    crossing.m_lap = race.m_racers.FindRacer(racer, txId)
                         ? static_cast<std::uint32_t>(racer.m_validCrossings + 1)
                         : 1;
    return crossing;
}

// Expects the mutex held and a log with at least one entry: on an empty one log.size() - 1 would
// wrap round. Both callers turn an empty log away first.
std::size_t InsertMarkerAt(CRaceData &race, std::size_t index, std::int64_t time)
{
    CrossingArray &log = race.m_crossings;
    CrossingRecord marker = MakeMarker(kCounterMarkerTx, time);
    // The entry now at the index is the one the marker goes before. At the end there is none, so
    // with 5 entries index 5 reads entry 4.
    CopyStateBytes(marker, log[std::min(index, log.size() - 1)]);
    log.insert(log.begin() + static_cast<std::ptrdiff_t>(index), marker);
    race.LogInserted(index);
    return index;
}

void Tag(CrossingRecord &entry, CrossingTag tag)
{
    // Each of the four bytes is set from a comparison with the one tag, so at most one ends up set
    // and Green leaves them all clear.
    entry.m_bPreStart = tag == CrossingTag::PreStart;
    entry.m_bCaution = tag == CrossingTag::Caution;
    entry.m_bCautionScore = tag == CrossingTag::CautionScore;
    entry.m_bRestart = tag == CrossingTag::RedFlag;
    entry.m_bDeleted = 0;
    entry.m_bFinishDeleted = 0;
    entry.m_bYellowFrozen = 0;
    if (tag == CrossingTag::Green)
        entry.m_bForceCount = 0;
}

bool IsFreeToForce(const CrossingRecord &entry)
{
    return !entry.IsMarker() && !entry.m_bCounted && !entry.m_bPreStart && !entry.m_bCaution &&
           !entry.m_bCautionScore && !entry.m_bRestart && !entry.m_bDeleted;
}

// Runs change on each selected entry under one lock. Because the loop walks by index, change may
// alter an entry but must not insert or remove any.
template <typename Change>
RowsEdit ChangeRows(CRaceData &race, int first, int last, Change change)
{
    std::lock_guard lock(race.Mutex());
    CrossingArray &log = race.m_crossings;
    if (log.empty())
        return RowsEdit::EmptyLog;
    const LogRows rows(first, last, log.size());
    for (int i = rows.first; i <= rows.last; ++i)
        change(log[static_cast<std::size_t>(i)]);
    if (rows.Empty())
        return RowsEdit::NoRowInLog;
    // Reported from the first selected row in the log, even when change passed over that entry.
    race.LogChangedFrom(static_cast<std::size_t>(rows.first));
    return RowsEdit::Done;
}

} // namespace

bool AddManualLap(CRaceData &race, std::int32_t txId)
{
    std::lock_guard lock(race.Mutex());
    // Searching from the back skips any markers at the end of the log, which supply neither the
    // time nor the flags.
    const auto newest = std::find_if(race.m_crossings.rbegin(), race.m_crossings.rend(),
                                     [](const CrossingRecord &entry) { return !entry.IsMarker(); });
    if (!race.m_racers.FindPosition(txId) || newest == race.m_crossings.rend())
        return false;
    // The new crossing still goes after such markers. At 1600 ticks a second, a newest passing at
    // 8000 gives 8100. The record is complete before push_back runs, which may move the log's
    // storage and leave newest dangling.
    race.m_crossings.push_back(
        ManualCrossing(txId, newest->m_time + g_TicksPerSecond / 16, *newest, race));
    race.LogInserted(race.m_crossings.size() - 1);
    return true;
}

RowsEdit TagCrossings(CRaceData &race, int first, int last, CrossingTag tag)
{
    return ChangeRows(race, first, last, [tag](CrossingRecord &entry) {
        if (!entry.IsMarker())
            Tag(entry, tag);
    });
}

RowsEdit ForceCount(CRaceData &race, int first, int last)
{
    return ChangeRows(race, first, last, [](CrossingRecord &entry) {
        if (IsFreeToForce(entry))
            entry.m_bForceCount = 1;
    });
}

std::optional<std::size_t> InsertManualCrossing(CRaceData &race, int row, std::int32_t txId)
{
    if (txId == 0)
        return std::nullopt;
    std::lock_guard lock(race.Mutex());
    CrossingArray &log = race.m_crossings;
    const std::optional<RowPlace> place = PlaceForRow(log, row);
    if (!place)
        return std::nullopt;
    // Built before the insert, while the neighbour pointer still holds.
    CrossingRecord crossing = ManualCrossing(txId, place->time, *place->neighbour, race);
    // After the last entry the crossing keeps that entry's state bytes but not its marker offset;
    // before an entry it takes both.
    if (place->index == log.size())
        crossing.m_markerOffset = 0;
    log.insert(log.begin() + static_cast<std::ptrdiff_t>(place->index), crossing);
    race.LogInserted(place->index);
    return place->index;
}

DeleteResult DeleteCrossing(CRaceData &race, std::size_t index)
{
    std::lock_guard lock(race.Mutex());
    CrossingArray &log = race.m_crossings;
    if (index >= log.size())
        return DeleteResult::NoSuchEntry;
    CrossingRecord &entry = log[index];
    if (entry.IsMarker())
        return DeleteResult::IsMarker;
    // Removal moves the later entries down one index, whereas marking below leaves all indices
    // alone. Callers tell the two apart by the result.
    if (entry.m_bManual) {
        log.erase(log.begin() + static_cast<std::ptrdiff_t>(index));
        race.LogRemoved(index);
        return DeleteResult::Removed;
    }
    race.LogChangedFrom(index);
    entry.m_bPreStart = entry.m_bCaution = entry.m_bCautionScore = entry.m_bRestart = 0;
    entry.m_bYellowFrozen = 0;
    // A crossing that was deleted already passes through here again and gives MarkedDeleted once
    // more.
    entry.m_bDeleted = 1;
    // The operator's deletion from now on, whatever the finish does.
    entry.m_bFinishDeleted = 0;
    return DeleteResult::MarkedDeleted;
}

std::vector<int> DeleteCrossings(CRaceData &race, int first, int last)
{
    // Held over the whole selection, so that no other holder of the mutex can shift the rows
    // between two deletions. DeleteCrossing locks it again inside.
    std::lock_guard lock(race.Mutex());
    const LogRows rows(first, last, race.m_crossings.size());
    std::vector<int> changed;
    for (int i = rows.last; i >= rows.first; --i) {
        const DeleteResult result = DeleteCrossing(race, static_cast<std::size_t>(i));
        // Working upwards from the last row, i + 1 is still the row number from before the edit.
        // Rows 3 to 5 with a marker on row 4 give 5, then 3.
        if (result == DeleteResult::Removed || result == DeleteResult::MarkedDeleted)
            changed.push_back(i + 1);
    }
    return changed;
}

std::optional<std::size_t> InsertCounterMarker(CRaceData &race, std::int64_t ticks)
{
    std::lock_guard lock(race.Mutex());
    CrossingArray &log = race.m_crossings;
    if (log.empty())
        return std::nullopt;
    std::size_t index = 0;
    // Equal times are passed, so the marker goes after them: times 100, 200, 200, 300 and ticks
    // 200 give index 3. A finish flag, logged with time 0, does not stop the walk for ticks of 0
    // or more.
    while (index < log.size() && log[index].m_time <= ticks)
        ++index;
    return InsertMarkerAt(race, index, ticks);
}

std::optional<std::size_t> InsertLap(CRaceData &race, int row)
{
    std::lock_guard lock(race.Mutex());
    CrossingArray &log = race.m_crossings;
    const std::optional<RowPlace> place = PlaceForRow(log, row);
    if (!place)
        return std::nullopt;
    // The neighbour is not needed, as InsertMarkerAt picks the same entry for the state bytes.
    return InsertMarkerAt(race, place->index, place->time);
}

std::size_t DeleteLaps(CRaceData &race, int first, int last)
{
    std::lock_guard lock(race.Mutex());
    CrossingArray &log = race.m_crossings;
    const LogRows rows(first, last, log.size());
    std::size_t removed = 0;
    for (int i = rows.last; i >= rows.first; --i) {
        // Taken afresh on each turn, because an erase invalidates iterators from the erased entry
        // on. The indices still to come are lower and stay right.
        const auto entry = log.begin() + i;
        if (entry->m_txId == kCounterMarkerTx && entry->m_bManual) {
            log.erase(entry);
            race.LogRemoved(static_cast<std::size_t>(i));
            ++removed;
        }
    }
    return removed;
}

std::optional<int> MoveFinishMarker(CRaceData &race, int fromRow, int toRow)
{
    // One hold across the move and the rescore, so that no crossing is scored in between
    // under a finish that has gone.
    std::lock_guard lock(race.Mutex());
    CrossingArray &log = race.m_crossings;
    const auto n = static_cast<int>(log.size());
    if (fromRow < 1 || fromRow > n || toRow < 1 || toRow > n + 1 || fromRow == toRow ||
        log[static_cast<std::size_t>(fromRow - 1)].m_txId != kFinishMarkerTx)
        return std::nullopt;
    // A copy, not a reference, since the erase destroys the entry in the log.
    const CrossingRecord flag = log[static_cast<std::size_t>(fromRow - 1)];
    log.erase(log.begin() + (fromRow - 1));
    race.LogRemoved(static_cast<std::size_t>(fromRow - 1));
    // Taken out first, the flag goes before the crossing that showed on toRow.
    const int index = fromRow > toRow ? toRow - 1 : toRow - 2;
    // From row 5 to row 2 the flag goes to index 1 and shows on row 2. From row 2 to row 5 it goes
    // to index 3, as the entry of row 5 has slid down to there, and shows on row 4.
    log.insert(log.begin() + index, flag);
    race.LogInserted(static_cast<std::size_t>(index));
    // The lower of the two places is the first whose entry can differ after the move.
    race.LogChangedFrom(static_cast<std::size_t>(std::min(fromRow - 1, index)));
    // Which racers have finished follows from the crossings after the flag.
    for (std::size_t i = 0; i < race.m_racers.GetCount(); ++i)
        race.m_racers[i].m_bFinished = 0;
    race.Rescore(false);
    return index + 1;
}

FinishFlagResult InsertFinishFlag(CRaceData &race, int row)
{
    std::lock_guard lock(race.Mutex());
    CrossingArray &log = race.m_crossings;
    const auto n = static_cast<int>(log.size());
    FinishFlagResult result;
    if (n < 2)
        return result;
    // The result is set ahead of each check, so that an early return already carries its reason.
    result.edit = FinishFlagEdit::NoRow;
    if (row < 1 || row > n + 1)
        return result;
    result.edit = FinishFlagEdit::Unchanged;
    const auto flag = std::find_if(log.begin(), log.end(), [](const CrossingRecord &entry) {
        return entry.m_txId == kFinishMarkerTx;
    });
    if (flag != log.end()) {
        const int from = static_cast<int>(flag - log.begin()) + 1;
        // The row's range is checked above and the flag was just found, so the move gives nothing
        // only when the flag is already on that row; the result then stays Unchanged.
        if (const std::optional<int> moved = MoveFinishMarker(race, from, row))
            result = {FinishFlagEdit::Moved, from, *moved};
        return result;
    }
    // With 4 entries, row 3 gives index 2, while rows 4 and 5 both give index 4, the end of the
    // log.
    const int index = row >= n ? n : row - 1;
    log.insert(log.begin() + index, MakeMarker(kFinishMarkerTx));
    race.LogInserted(static_cast<std::size_t>(index));
    race.LogChangedFrom(static_cast<std::size_t>(index));
    return {FinishFlagEdit::Inserted, 0, index + 1};
}

RowsEdit DeleteFinishFlag(CRaceData &race, int first, int last)
{
    std::lock_guard lock(race.Mutex());
    CrossingArray &log = race.m_crossings;
    if (log.empty())
        return RowsEdit::EmptyLog;
    const LogRows rows(first, last, log.size());
    if (rows.Empty())
        return RowsEdit::NoRowInLog;
    // Stops at the first flag found from the bottom, so one call removes at most one.
    for (int i = rows.last; i >= rows.first; --i) {
        if (log[static_cast<std::size_t>(i)].m_txId != kFinishMarkerTx)
            continue;
        // The racers' finish and what it deleted are taken back by the rescore.
        log.erase(log.begin() + i);
        race.LogRemoved(static_cast<std::size_t>(i));
        // With timing not running, the finish time and the finish state are left as they are.
        if (race.m_bTiming) {
            race.m_finishTime = 0.0;
            race.m_bFinish = 0;
        }
        return RowsEdit::Done;
    }
    return RowsEdit::NoneFound;
}

bool AdjustRacerLaps(CRaceData &race, CRaceEngine &engine, std::int32_t txId, std::int32_t adjust,
                     const std::optional<std::string> &note)
{
    {
        std::lock_guard lock(race.Mutex());
        const POSITION position = race.m_racers.FindPosition(txId);
        if (!position)
            return false;
        RacerRecord &racer = race.m_racers.At(position);
        // Replaces the earlier adjustment and is not added to it. A note that is given but empty
        // overwrites the old one; no note leaves it.
        racer.m_adjust = adjust;
        if (note)
            racer.m_notes = *note;
    }
    // Called once the block above has released the mutex; the racer reference ends with that block
    // too.
    engine.ResortRacer(txId);
    return true;
}

std::optional<RacerNotes> RacerNotesAt(const CRaceData &race, int row)
{
    std::lock_guard lock(race.Mutex());
    if (row < 1 || static_cast<std::size_t>(row) > race.m_racers.GetCount())
        return std::nullopt;
    // The row is only used to get the transponder, which is looked up again. The lock held here
    // keeps the standings the same between the two steps.
    return RacerNotesOf(race, race.m_racers[static_cast<std::size_t>(row - 1)].m_txId);
}

std::optional<RacerNotes> RacerNotesOf(const CRaceData &race, std::int32_t txId)
{
    std::lock_guard lock(race.Mutex());
    const POSITION position = txId != 0 ? race.m_racers.FindPosition(txId) : POSITION();
    if (!position)
        return std::nullopt;
    const RacerRecord racer = race.m_racers.GetAt(position);
    RacerNotes notes;
    notes.txId = racer.m_txId;
    TxAssignment assignment;
    notes.carText = race.FindAssignment(racer.m_txId, assignment)
                        ? "Car No: " + assignment.m_carNo
                        : FormatC("ID=%i", racer.m_txId);
    notes.laps = static_cast<std::int32_t>(racer.m_laps);
    notes.adjust = racer.m_adjust;
    notes.note = racer.m_notes;
    return notes;
}

LapAdjustRange AdjustRangeOf(std::int32_t laps, std::int32_t adjust, bool countFirstCross)
{
    constexpr long long kLowest = std::numeric_limits<std::int16_t>::min();
    constexpr long long kHighest = std::numeric_limits<std::int16_t>::max();
    // The laps already contain the present adjustment. With 12 laps, an adjustment of 2 and the
    // first crossing not counted, 11 laps are shown and the low end is 2 - 12 + 1 = -9, which
    // leaves 1 lap, shown as 0. With the first crossing counted it is -10. The high end is 112
    // either way, and long long keeps the sums from overflowing before the clamp.
    const long long low = static_cast<long long>(adjust) - laps + (countFirstCross ? 0 : 1);
    const long long high = static_cast<long long>(laps) + 100;
    LapAdjustRange range;
    range.low = static_cast<int>(std::clamp(low, kLowest, kHighest));
    range.high = static_cast<int>(std::clamp(high, kLowest, kHighest));
    range.shownLaps = countFirstCross ? laps : laps - 1;
    return range;
}

int PlaceGridRowOf(const CRaceData &race, std::int32_t txId)
{
    if (race.m_bQualify) {
        const RacerArray &order = race.m_sortedRacers;
        for (std::size_t i = 0; i < order.GetSize(); ++i)
            if (order[i].m_txId == txId)
                return static_cast<int>(i) + 1;
        // In qualifying a racer missing from the sorted order has no row, even if the standings
        // hold him.
        return 0;
    }
    const POSITION position = race.m_racers.FindPosition(txId);
    return position ? race.m_racers.IndexOf(position) + 1 : 0;
}
