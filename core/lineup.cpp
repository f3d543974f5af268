/*
 * Builds a restart line-up by searching the crossing log backwards for a starting point, then
 * walking forward from it and placing each racer not yet placed. The search resumes further back
 * until all are placed or the log offers no more. The result is copied into an original and an
 * edited order, and the edited one feeds the scoreboard, the RMonitor clients and the viewers.
 * Building, refreshing and sending hold the race-data mutex, while the static cell text relies on
 * the caller holding it.
 */
#include "core/lineup.h"

#include "engine/options.h"
#include "engine/racedata.h"
#include "engine/racerlag.h"
#include "engine/texthelpers.h"
#include "links/rmonitorfeed.h"
#include "links/rmonitorrecords.h"
#include "links/signwriter.h"
#include "links/viewerfeed.h"
#include "links/viewermessages.h"
#include "platform/cformat.h"

#include <mutex>

namespace {

const char *const kHeadings[CLineup::kColumnCount] = {"Pos", "No.      ", "Lap      ", "Lag      "};
const char *const kNoCrossingTime = "00:00:00.000";
const char *const kNoCarNo = "XX";

// Converted to double before the division, so that fractions of a second are kept.
double Seconds(std::int64_t ticks)
{
    return static_cast<double>(ticks) / g_TicksPerSecond;
}

// The racer's car number as the session shows it (his list's, or one corrected for the
// session), "XX" without one: the same on the board and in every record sent.
std::string CarText(const RacerRecord &racer)
{
    return racer.m_carNo.empty() ? kNoCarNo : racer.m_carNo;
}

std::uint32_t ShownLaps(const CRaceData &race, const RacerRecord &racer)
{
    return RMonitorShownLaps(racer.m_laps, race.m_bCountFirstCross != 0);
}

// Scans from the log's end, so the first match is the racer's latest crossing. The pointer leads
// into the log itself and is good only while the caller holds the mutex; null when he has not
// crossed.
const CrossingRecord *NewestCrossingOf(const CRaceData &race, std::int32_t txId)
{
    for (auto entry = race.m_crossings.rbegin(); entry != race.m_crossings.rend(); ++entry)
        if (entry->m_txId == txId)
            return &*entry;
    return nullptr;
}

// Does nothing without a feed, so callers can pass their pointer on unchecked.
void SendRaceInfo(CRMonitorFeed *rmonitor, const CRaceData &race, const RacerRecord &racer,
                  int place, const std::string &carText)
{
    if (!rmonitor)
        return;
    rmonitor->SendRMonitorRaceInfo(place, RMonitorRegistration(racer.m_txId, carText),
                                   static_cast<int>(ShownLaps(race, racer)),
                                   FormatElapsedHms(Seconds(racer.m_totalTime), 3));
}

} // namespace

CLineup::CLineup(CRaceData &race) : m_race(race) {}

// Empties the set of placed racers along with the lists; a transponder left in it would keep its
// racer out of the next line-up.
void CLineup::Clear()
{
    m_placingCrossings.clear();
    m_original.clear();
    m_modified.clear();
    m_work.clear();
    m_placed.clear();
}

// The three containers grow together: entry n of the placing crossings belongs to entry n of the
// work list, and the set answers whether a racer is already in.
void CLineup::Place(const CrossingRecord &crossing, const RacerRecord &racer)
{
    m_placingCrossings.push_back(crossing);
    m_work.push_back(racer);
    m_placed.insert(racer.m_txId);
}

// With three racers and the green log A B C A B, A leading, the first search stops at the second A
// and places A and B. The next one stops at the first A, skips those two and places C. The count
// returned is that of the standings, so it can exceed the number of racers placed.
std::size_t CLineup::BuildLineup()
{
    std::lock_guard lock(m_race.Mutex());
    Clear();
    const std::size_t racers = m_race.m_racers.GetCount();
    if (m_race.m_bUseRaceResultsForLineup) {
        // No crossing placed these racers, so an empty record keeps the placing crossings in step
        // with the rows.
        for (const RacerRecord &racer : m_race.m_racers)
            Place(CrossingRecord{}, racer);
        m_original = m_modified = m_work;
        return racers;
    }

    const CrossingArray &log = m_race.m_crossings;
    std::size_t remaining = racers;
    // Once set it stays set for the remaining rounds, and lets crossings under caution place
    // racers too.
    bool rolled = false;
    auto i = static_cast<std::ptrdiff_t>(log.size()) - 1;
    while (i >= 0 && remaining > 0) {
        std::ptrdiff_t start = 0;
        std::ptrdiff_t j = i;
        for (; j >= 0; --j) {
            const CrossingRecord &crossing = log[static_cast<std::size_t>(j)];
            // A leader crossing under caution is passed over, so the search goes on back to one
            // made under green.
            if (m_race.IsLapLeaderCrossing(crossing) && !crossing.m_bCaution) {
                start = j;
                break;
            }
            // The walk begins after the pre-start crossing, not at it.
            if (crossing.m_bPreStart) {
                start = j + 1;
                rolled = true;
                break;
            }
        }
        // The search ran off the front of the log: start is still 0, so the walk covers the whole
        // log.
        const bool passedFirst = j < 0;
        if (passedFirst)
            rolled = true;
        // Happens when the newest crossing is a pre-start one: start is then one past the end and
        // there is nothing to walk.
        if (start >= static_cast<std::ptrdiff_t>(log.size()))
            break;
        if (!WalkForward(static_cast<std::size_t>(start), rolled, remaining))
            break;
        // A search that ran past the first crossing would find the same start again, and so
        // would every search from the crossings after a pre-start crossing down to it: their
        // walks could place nobody new.
        if (passedFirst)
            break;
        // The next search starts just before the crossing this one stopped at, so each round moves
        // further back and the loop ends.
        i = j - 1;
    }
    m_original = m_modified = m_work;
    return racers;
}

// Returns true both at the end of the log and when a caution crossing stops it, which tells the
// caller to search further back. The remaining count must be above zero on entry, as it is
// unsigned and counted down here.
bool CLineup::WalkForward(std::size_t start, bool rolled, std::size_t &remaining)
{
    const CrossingArray &log = m_race.m_crossings;
    for (std::size_t k = start; k < log.size(); ++k) {
        const CrossingRecord &crossing = log[k];
        // Checked before the caution test, so a caution crossing of a racer already placed does
        // not end the walk.
        if (IsInLineup(crossing.m_txId))
            continue;
        if ((crossing.m_bCaution || crossing.m_bCautionScore) && !rolled)
            return true;
        // A counter marker or the finish flag places nobody.
        RacerRecord racer;
        if (!m_race.m_racers.FindRacer(racer, crossing.m_txId))
            continue;
        Place(crossing, racer);
        if (--remaining == 0)
            return false;
    }
    return true;
}

// Only the contents of the rows change, never their order. A racer no longer found in the
// standings keeps his last copy.
void CLineup::RefreshRows()
{
    std::lock_guard lock(m_race.Mutex());
    for (std::vector<RacerRecord> *order : {&m_original, &m_modified}) {
        for (RacerRecord &stored : *order) {
            RacerRecord current;
            if (m_race.m_racers.FindRacer(current, stored.m_txId))
                stored = current;
        }
    }
}

std::string CLineup::Heading(int col)
{
    return col >= 0 && col < kColumnCount ? kHeadings[col] : std::string();
}

std::string CLineup::CellText(const CRaceData &race, const RacerRecord &racer, int place, int col)
{
    switch (col) {
    case 0: return FormatC("%i", place);
    // The grid shows the transponder number for a racer without a car number, where the board and
    // the records sent show "XX".
    case 1: return racer.m_carNo.empty() ? FormatC("ID=%i", racer.m_txId) : racer.m_carNo;
    case 2: return FormatC("%u", ShownLaps(race, racer));
    case 3: {
        // The lag is measured against the first racer of the standings, who does not exist in an
        // empty list.
        if (race.m_racers.IsEmpty())
            return {};
        return LagText(race.m_racers[0], racer, 3, "%lli Laps");
    }
    default: return {};
    }
}

bool CLineup::UpdateScoreboard(CSignWriter &sign, CRMonitorFeed *rmonitor, bool lapCountdown) const
{
    if (!sign.IsOpen() || m_race.m_bQualify)
        return false;
    std::lock_guard lock(m_race.Mutex());
    const std::uint32_t raceLaps = m_race.m_raceLaps;
    int place = 0;
    for (const RacerRecord &racer : m_modified) {
        ++place;
        const std::string carText = CarText(racer);
        const std::uint32_t laps = ShownLaps(m_race, racer);
        const CrossingRecord *newest = NewestCrossingOf(m_race, racer.m_txId);
        // The time shown is the gap between the newest crossing and the previous time stored with
        // it.
        const std::string timeText =
            newest ? FormatElapsed(Seconds(newest->m_time - newest->m_prevTime), 3) : kNoCrossingTime;
        std::uint32_t value = laps;
        // The laps are unsigned, so the comparison guards the subtraction: 7 of 10 laps shows 3,
        // and 12 of 10 shows 0 instead of wrapping round. The RMonitor record below still gets the
        // laps done.
        if (lapCountdown && raceLaps > 0)
            value = raceLaps >= laps ? raceLaps - laps : 0;
        sign.SendPositionRow(place, carText, value, timeText, racer.m_txId, Seconds(racer.m_bestLap));
        SendRaceInfo(rmonitor, m_race, racer, place, carText);
    }
    return true;
}

bool CLineup::UpdateNetwork(ViewerFeed *viewers, CRMonitorFeed *rmonitor)
{
    if (m_race.m_bQualify)
        return false;
    std::lock_guard lock(m_race.Mutex());
    // The display list is emptied first, so it ends up holding exactly the edited order.
    m_race.m_displayList.RemoveAll();
    for (const RacerRecord &racer : m_modified)
        m_race.m_displayList.AddTail(racer);
    int place = 0;
    for (const RacerRecord &racer : m_modified) {
        ++place;
        SendRaceInfo(rmonitor, m_race, racer, place, CarText(racer));
        // The same line the running order gives the racer, at his place in the line-up.
        if (viewers)
            viewers->BroadcastViewerMessage(BuildRacerLineMessage(m_race, racer, place));
    }
    return true;
}
