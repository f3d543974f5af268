/*
 * Supplies the cells of the official results and keeps the order of the official list: grouped by
 * misc text, reset to the computed order, compared with it or moved by hand. Each reordering works
 * on the race's one official list under its mutex. The computed order is always made by rebuilding
 * that list, so the check for differences has to save the list and put it back.
 */
#include "core/officialresults.h"

#include "core/placegridcells.h"
#include "engine/options.h"
#include "engine/racedata.h"
#include "engine/racerlag.h"
#include "engine/texthelpers.h"
#include "platform/cformat.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

const char *const kRaceHeadings[kRaceResultsColumnCount] = {"Place", "No.", "Name", "Laps", "Misc"};
const char *const kQualifyHeadings[kQualifyResultsColumnCount] = {"Place", "No.",       "Name",
                                                                  "Laps",  "Fast Time", "Misc"};

std::string CarText(const RacerRecord &racer)
{
    return racer.m_carNo.empty() ? FormatC("ID=%i", racer.m_txId) : racer.m_carNo;
}

std::string MiscText(const RacerRecord &racer)
{
    return racer.m_misc.empty() ? std::string("---") : racer.m_misc;
}

// The columns that both views place alike. The caller handles the last column and the qualifying
// view's fast time before coming here.
std::string CommonCell(const CRaceData &race, const RacerRecord &racer, int row, int col)
{
    switch (col) {
    case 0: return FormatC("%i", row);
    case 1: return CarText(racer);
    case 2: return racer.m_firstName + " " + racer.m_lastName;
    case 3: return ShownLapsText(racer, race.m_bCountFirstCross != 0);
    default: return {};
    }
}

// Racers with a misc text first; negative when a goes first, 0 when both have one or neither.
int CompareHasMisc(const RacerRecord &a, const RacerRecord &b)
{
    // An empty text counts as 1, so a racer with a text against one without gives 0 - 1 = -1 and
    // goes first.
    return static_cast<int>(a.m_misc.empty()) - static_cast<int>(b.m_misc.empty());
}

int CompareKeys(const RacerRecord &a, const RacerRecord &b)
{
    // Only the group keys are compared, so "A|1" and "A|2" give 0 and the later criteria decide
    // between them.
    return MiscGroupKey(a.m_misc).compare(MiscGroupKey(b.m_misc));
}

template<typename Value>
int Ascending(Value a, Value b)
{
    // Compares instead of subtracting, so large or unsigned values cannot overflow or wrap into
    // the wrong sign.
    return a < b ? -1 : (b < a ? 1 : 0);
}

// A racer without a lap time comes after every racer with one.
int CompareBestLaps(const RacerRecord &a, const RacerRecord &b)
{
    // A best lap of 0 means no lap time; compared as a plain number it would come first as the
    // fastest.
    if ((a.m_bestLap == 0) != (b.m_bestLap == 0))
        return a.m_bestLap == 0 ? 1 : -1;
    return Ascending(a.m_bestLap, b.m_bestLap);
}

} // namespace

std::string OfficialResultsCell(const CRaceData &race, int row, int col, bool qualify)
{
    const int columns = qualify ? kQualifyResultsColumnCount : kRaceResultsColumnCount;
    if (col < 0 || col >= columns || row < 0)
        return {};
    if (row == 0)
        return qualify ? kQualifyHeadings[col] : kRaceHeadings[col];
    // Row r shows entry r - 1, so a row equal to the count is still valid. Negative rows are gone
    // by now, which makes the cast sound.
    if (static_cast<std::size_t>(row) > race.m_officialList.GetCount())
        return {};
    const RacerRecord &racer = race.m_officialList[static_cast<std::size_t>(row) - 1];
    const bool started = racer.m_validCrossings > 0;
    // The whole row stays blank, its place number included, though the racer keeps his entry in
    // the list.
    if (!started && (qualify || g_ShowDns == 0))
        return {};
    // The misc text is the last column of either view: column 4 in a race, 5 in qualifying.
    if (col == columns - 1)
        return MiscText(racer);
    if (qualify && col == 4)
        return FormatElapsed(static_cast<double>(racer.m_bestLap) / g_TicksPerSecond, g_Precision);
    return CommonCell(race, racer, row, col);
}

std::string MiscGroupKey(const std::string &misc)
{
    // Without a "|" the search gives npos and the whole text is the key. A text that starts with
    // "|" has an empty key but still counts as having a misc text.
    return misc.substr(0, misc.find('|'));
}

int CompareRaceByMisc(const RacerRecord &a, const RacerRecord &b)
{
    if (const int misc = CompareHasMisc(a, b))
        return misc;
    if (const int keys = CompareKeys(a, b))
        return keys;
    // The arguments are swapped to put more laps first: 12 laps against 10 compares 10 with 12 and
    // gives -1.
    if (const int laps = Ascending(b.m_laps, a.m_laps))
        return laps;
    // On equal laps, the racer whose last counted lap came earlier goes first.
    return Ascending(a.m_lastCountedTime, b.m_lastCountedTime);
}

int CompareQualifyByMisc(const RacerRecord &a, const RacerRecord &b)
{
    if (const int misc = CompareHasMisc(a, b))
        return misc;
    if (const int keys = CompareKeys(a, b))
        return keys;
    return CompareBestLaps(a, b);
}

void GroupOfficialListByMisc(CRaceData &race, bool qualify)
{
    std::lock_guard lock(race.Mutex());
    // Sorted in a separate copy, because the official list is emptied and refilled from it
    // afterwards. In qualifying the list can therefore come out shorter than it went in.
    std::vector<RacerRecord> racers;
    for (const RacerRecord &racer : race.m_officialList)
        if (!qualify || racer.m_validCrossings > 0)
            racers.push_back(racer);
    const auto compare = qualify ? CompareQualifyByMisc : CompareRaceByMisc;
    // Stable, so that the computed order is one order and a list compares equal to it.
    std::stable_sort(racers.begin(), racers.end(),
              [compare](const RacerRecord &a, const RacerRecord &b) { return compare(a, b) < 0; });
    race.m_officialList.RemoveAll();
    for (const RacerRecord &racer : racers)
        race.m_officialList.AddTail(racer);
}

void RestoreComputedOrder(CRaceData &race, bool sortByMisc)
{
    std::lock_guard lock(race.Mutex());
    race.BuildOfficialList(g_ShowDns != 0);
    // The call locks the mutex again on the same thread, so the mutex has to be a recursive one.
    if (sortByMisc)
        GroupOfficialListByMisc(race, race.m_bQualify != 0);
}

// The mutex is held from the copy to the restoring, so no other thread that takes it sees the
// computed order in between. Only the transponders are compared: changed laps or times in the same
// order do not count as a difference, but a different number of entries does.
bool OfficialOrderDiffersFromComputed(CRaceData &race, bool sortByMisc)
{
    std::lock_guard lock(race.Mutex());
    const RacerList official = race.m_officialList;
    RestoreComputedOrder(race, sortByMisc);
    const RacerList computed = race.m_officialList;
    race.m_officialList = official;
    if (official.GetCount() != computed.GetCount())
        return true;
    for (std::size_t i = 0; i < official.GetCount(); ++i)
        if (official[i].m_txId != computed[i].m_txId)
            return true;
    return false;
}

int MoveOfficialEntry(CRaceData &race, ListMove move, int row)
{
    std::lock_guard lock(race.Mutex());
    RacerList &list = race.m_officialList;
    const int to = MovedRow(move, row, static_cast<int>(list.GetCount()));
    if (to == 0)
        return 0;
    // Copied, not referenced, because the entry is removed before it is inserted again.
    const RacerRecord moved = list[static_cast<std::size_t>(row) - 1];
    // With the entry gone, the target index fits moves both ways. Moving row 2 of 4 down gives row
    // 3: index 2 of the three left is the old row 4, and inserting before it makes the moved entry
    // third.
    list.RemoveAt(list.FindIndex(static_cast<std::size_t>(row) - 1));
    // A null position, past the last entry, appends.
    list.InsertBefore(list.FindIndex(static_cast<std::size_t>(to) - 1), moved);
    return to;
}
