/*
 * Turns crossing records into the texts, colours, weights and images of the two crossing panes.
 * Each pane has one function, ending in CellOf, that decides everything about a cell from a
 * CrossingCellRace and one record. It is reached either from the live race data or from a copy
 * object that took the records and racers under the mutex. Scoring condenses a record's flags
 * once, and both the row colour and the index tag are chosen from it, so the two agree.
 * ApplyCrossingCell finally carries the result to a grid item.
 */
#include "ui/timing/crossingcells.h"

#include "engine/options.h"
#include "engine/racedata.h"
#include "engine/texthelpers.h"
#include "grid/griditem.h"
#include "platform/cformat.h"

#include <mutex>

namespace {

// In the order of the Column values, which index this array. The single-racer pane uses the first
// eight, so "Misc" has to stay last.
const char *const kHeadings[kAllCrossingsColumnCount] = {
    "Index", "No.", "Name", "Trns ID", "Lap", "Laptime", "Speed", "Hits/Power", "Misc"};
const char *const kNoValue = "---";

enum Column { kIndex, kCarNo, kName, kTxId, kLap, kLapTime, kSpeed, kHitsPower, kMisc };

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBackupGrey = RGB(150, 150, 150);
constexpr COLORREF kCautionOrange = RGB(255, 185, 0);
constexpr COLORREF kCautionScoreYellow = RGB(255, 255, 0);
constexpr COLORREF kRedFlagRed = RGB(255, 0, 0);
constexpr COLORREF kFilteredGrey = RGB(128, 128, 128);
constexpr COLORREF kPreStartBlue = RGB(0, 174, 239);
constexpr COLORREF kLeaderBlue = RGB(200, 200, 255);
constexpr COLORREF kBreakoutOrange = RGB(255, 120, 0);

// What a crossing's bytes say, read once for every cell.
struct Scoring
{
    // The members are initialised in the order they are declared, so metLimits must stay first:
    // the other three read it. A restart rules out both cautions, and a deleted crossing or one
    // below a limit has none of the three states.
    explicit Scoring(const CrossingRecord &c)
        : metLimits(c.m_bMinTimeOk && c.m_bMinPowerOk),
          caution(c.m_bCaution && !c.m_bRestart && metLimits && !c.m_bDeleted),
          cautionScore(c.m_bCautionScore && !c.m_bRestart && metLimits && !c.m_bDeleted),
          redFlag(c.m_bRestart && metLimits && !c.m_bDeleted)
    {
    }
    bool metLimits;
    bool caution;
    bool cautionScore;
    bool redFlag;
};

// The first match wins, so the order is the priority. A deleted crossing from before the start is
// grey, not blue, and in the all-crossings pane a backup duplicate is grey even under caution.
COLORREF RowColour(const CrossingRecord &c, const Scoring &s, bool withBackup)
{
    if (withBackup && c.m_bBackupDup)
        return kBackupGrey;
    if (s.caution)
        return kCautionOrange;
    if (s.cautionScore)
        return kCautionScoreYellow;
    if (s.redFlag)
        return kRedFlagRed;
    if (!s.metLimits || c.m_bDeleted)
        return kFilteredGrey;
    if (c.m_bPreStart)
        return kPreStartBlue;
    return kWhite;
}

// Follows the order of RowColour, but tells apart the two cases that share the filtered grey: a
// crossing that is both below a limit and deleted reads "-Min".
const char *StateTag(const CrossingRecord &c, const Scoring &s)
{
    if (s.caution)
        return "-Y";
    if (s.cautionScore)
        return "-YS";
    if (s.redFlag)
        return "-RF";
    if (!s.metLimits)
        return "-Min";
    if (c.m_bDeleted)
        return "-Del";
    if (c.m_bPreStart)
        return "-Pre";
    return "";
}

// Converted to double so that dividing ticks by it keeps the fraction of a second.
double TicksPerSecond()
{
    return static_cast<double>(g_TicksPerSecond.load());
}

double LapSeconds(const CrossingRecord &c)
{
    return static_cast<double>(c.m_time - c.m_prevTime) / TicksPerSecond();
}

// The index text: the row, the leader's mark, the scoring tag, the backup and pit-loop marks
// and the time of day; the image for a forced count.
void IndexText(CrossingCell &cell, const CrossingCellRace &race, const CrossingRecord &c, const Scoring &s, int row,
               bool leads)
{
    // The parts are added in a fixed order: row 12, leading under caution, a backup duplicate on
    // loop 2, reads "12-L-Y-B-P", then two spaces and the time of day.
    cell.text = FormatC(leads ? "%i-L" : "%i", row) + StateTag(c, s);
    if (c.m_bBackupDup)
        cell.text += "-B";
    if (c.m_bForceCount)
        cell.image = kForceCountImage;
    if (c.m_loop == 2)
        cell.text += "-P";
    cell.text += "  " + FormatTimeOfDay(static_cast<double>(c.m_time) / TicksPerSecond(),
                                        static_cast<int>(g_PrecisionCrossTime.load()), race.timing,
                                        race.timeCorrection);
}

// The car number, or the transponder in a colour that tells why there is none.
void CarNoText(CrossingCell &cell, const CrossingRecord &c, const RacerRecord *racer,
               bool restartIsBlack)
{
    // A racer without a car number is treated below much like an unknown transponder: the cell
    // shows the transponder's id.
    if (racer && !racer->m_carNo.empty()) {
        cell.text = racer->m_carNo;
        cell.textColor = kBlack;
        return;
    }
    cell.text = FormatC("ID=%i", c.m_txId);
    // A deleted crossing gets white text and any other without a restart gets red. On a restart an
    // unknown transponder is white, while a known racer lacking a number is black in the
    // all-crossings pane and red in the single-racer pane.
    if (c.m_bDeleted)
        cell.textColor = kWhite;
    else if (!c.m_bRestart)
        cell.textColor = kRed;
    else
        cell.textColor = racer && restartIsBlack ? kBlack : (racer ? kRed : kWhite);
}

std::string LapText(const CrossingCellRace &race, const CrossingRecord &c)
{
    const bool countFirstCross = race.countFirstCross;
    // A counted crossing shows its lap whatever its other flags; one not counted must be
    // undeleted, within both limits and on a lap above 0.
    const bool shown = c.m_bCounted || (!c.m_bDeleted && c.m_bMinTimeOk && c.m_lap > 0 && c.m_bMinPowerOk);
    if (!shown || (!countFirstCross && c.m_lap <= 1))
        return kNoValue;
    // When the first crossing does not count, the number shown is one lower: m_lap 5 reads "4",
    // and m_lap 1 has already given "---" above.
    return std::to_string(countFirstCross ? c.m_lap : c.m_lap - 1);
}

// A crossing that was not counted shows its figures only under caution and with the option on.
bool ShowsTimeAndSpeed(const CrossingRecord &c)
{
    return c.m_bCounted || (c.m_bCaution && g_ShowCautionTimeSpeed);
}

// The track length over the lap time in hours; a lap of no length has no speed.
std::string SpeedText(const CrossingCellRace &race, const CrossingRecord &c)
{
    const double hours = LapSeconds(c) / 3600.0;
    // Also keeps the division below from meeting a zero or negative time. A length of 2.5 and a
    // lap of 60 seconds, or 1/60 hour, give 150.
    if (c.m_lap <= 1 || hours <= 0.0)
        return kNoValue;
    // The format is itself built by formatting: a precision of 3 yields "%.3f", which the next
    // line applies to the speed.
    const std::string format = FormatC("%%.%if", static_cast<int>(g_Precision.load()));
    return FormatC(format.c_str(), static_cast<double>(race.trackLength) / hours);
}

std::string HitsPowerText(const CrossingRecord &c, int decoderType)
{
    // Decoder types T1 to T3 report whole units, the others half-dB steps.
    const bool wholeUnits = decoderType >= 2 && decoderType <= 4;
    // A power byte of 37 is shown as 37.0 in whole units and as 18.5 in half steps.
    const double power = wholeUnits ? c.PowerByte() : c.PowerByte() / 2.0;
    return FormatC("%i/%.1f", c.m_hits, power);
}

// A lap breaks out when it is at or below the qualifying time less the margin: with 20.0 seconds
// and 0.5, a lap of 19.5 does and 19.6 does not. With strictMargin a margin of 0 switches the test
// off; without it, 0 still flags a lap that equals the qualifying time.
bool IsBreakout(const CrossingCellRace &race, const RacerRecord *racer, double lapSeconds, bool strictMargin)
{
    const double margin = race.breakoutSec;
    if (!racer || racer->m_qualifyTime <= 0 || (strictMargin ? margin <= 0.0 : margin < 0.0))
        return false;
    return lapSeconds <= static_cast<double>(racer->m_qualifyTime) / TicksPerSecond() - margin;
}

// Searches in list order and returns the first match. The pointer leads into the list itself, so
// it must not outlive the list or a change to it.
const RacerRecord *FindRacer(const CrossingCellRace &race, std::int32_t txId)
{
    for (const RacerRecord &racer : *race.racers)
        if (racer.m_txId == txId)
            return &racer;
    return nullptr;
}

CrossingCell Heading(int col, int columns)
{
    CrossingCell cell;
    // The pane's own column count is the limit, so column 8 has a heading in the all-crossings
    // pane and an empty one in the single-racer pane.
    if (col >= 0 && col < columns)
        cell.text = kHeadings[col];
    return cell;
}

} // namespace

// Tests the power limit alone: a crossing that missed only the minimum time is tagged "-Min" but
// is not hidden by the filter.
bool IsHiddenCrossing(const CrossingRecord &crossing)
{
    return (g_HideFiltered && !crossing.m_bMinPowerOk) || (g_HideDeleted && crossing.m_bDeleted);
}

CrossingCellRace CrossingCellRace::Of(const CRaceData &race)
{
    // Filled by position, so the values must follow the order in which CrossingCellRace declares
    // its fields.
    return {&race.m_racers,           race.m_bQualify != 0,  race.m_bCountFirstCross != 0,
            race.m_bLapFromStart != 0, race.m_bTiming != 0,   race.m_trackLength.load(),
            race.m_breakoutSec.load(), race.m_timeCorrection.load()};
}

AllCrossingsCopy::AllCrossingsCopy(const CRaceData &race, int decoderType) : m_decoderType(decoderType)
{
    // Held to the end of the constructor, so that log, leaders, racers and session figures all
    // belong to the same moment.
    std::lock_guard lock(race.Mutex());
    CRaceData::LogCopy log = race.CopyLog(true);
    m_crossings = std::move(log.crossings);
    m_leadsLap = std::move(log.leadsLap);
    m_racers = race.m_racers;
    m_race = CrossingCellRace::Of(race);
    // Of() points at the live racers; without this line Cell would read them with no lock held. As
    // the pointer now leads into this object, a memberwise copy would point at the original's
    // list.
    m_race.racers = &m_racers;
}

CrossingCell AllCrossingsCopy::Cell(int row, int col) const
{
    // For row 0 this wraps to a huge index, which does no harm because inLog tests the row first.
    // The leader flags are read with the same index as the crossings.
    const auto index = static_cast<std::size_t>(row - 1);
    const bool inLog = row > 0 && index < m_crossings.size();
    return AllCrossingsCellOf(m_race, inLog ? &m_crossings[index] : nullptr, inLog && m_leadsLap[index] != 0, row, col,
                              m_decoderType);
}

CrossingCell AllCrossingsCell(const CRaceData &race, int row, int col, int decoderType)
{
    const auto index = static_cast<std::size_t>(row - 1);
    const bool inLog = row > 0 && index < race.m_crossings.size();
    const CrossingRecord *crossing = inLog ? &race.m_crossings[index] : nullptr;
    // The leader question is asked anew for each cell and only when the row has an entry;
    // AllCrossingsCopy answers it from its stored flags instead.
    return AllCrossingsCellOf(CrossingCellRace::Of(race), crossing,
                              crossing && race.IsLapLeaderCrossing(*crossing) != 0, row, col, decoderType);
}

// Settles the special cases first, in this order: heading, empty row, finish marker, index column,
// counter marker. The remaining columns then start from the row's colour, which the leader's or
// the breakout colour may replace.
CrossingCell AllCrossingsCellOf(const CrossingCellRace &race, const CrossingRecord *entry, bool leads, int row,
                                int col, int decoderType)
{
    if (row == 0)
        return Heading(col, kAllCrossingsColumnCount);
    CrossingCell cell;
    if (!entry)
        return cell;
    const CrossingRecord &c = *entry;
    if (c.m_txId == kFinishMarkerTx) {
        cell.image = kFinishFlagImage;
        return cell;
    }
    const Scoring s(c);
    const bool marker = c.m_txId == kCounterMarkerTx;
    // In qualifying the leader's blue and bold are left out, though the index text still gets its
    // "-L".
    const bool leaderStyle = leads && !race.qualify;
    const RacerRecord *racer = FindRacer(race, c.m_txId);

    // Returns before the row colour is set, so the index cell keeps the default background unless
    // the crossing leads.
    if (col == kIndex) {
        if (leaderStyle) {
            cell.weight = kLeaderIndexWeight;
            cell.back = kLeaderBlue;
        }
        IndexText(cell, race, c, s, row, leads);
        return cell;
    }
    cell.back = RowColour(c, s, true);
    // A counter marker has text only in its car number and hits columns; its other cells are just
    // the row's colour.
    if (marker && col != kCarNo && col != kHitsPower)
        return cell;
    // Must run after the row colour is set, since it replaces it. It tests the raw flags and not
    // Scoring, so a leader's crossing flagged caution keeps its row colour even when it was
    // deleted.
    const auto bold = [&] {
        if (leaderStyle && !c.m_bCaution && !c.m_bRestart) {
            cell.weight = kBoldWeight;
            cell.back = kLeaderBlue;
        } else {
            cell.weight = kNormalWeight;
        }
    };
    switch (col) {
    case kCarNo:
        if (marker) {
            cell.text = "Lap+1";
            cell.weight = kBoldWeight;
            break;
        }
        bold();
        CarNoText(cell, c, racer, true);
        break;
    case kName:
        if (racer)
            cell.text = FormatC("%s %s", racer->m_firstName.c_str(), racer->m_lastName.c_str());
        bold();
        break;
    case kTxId:
        bold();
        cell.text = FormatC(c.m_bBattery ? "%i Batt" : "%i", c.m_txId);
        break;
    case kLap:
        bold();
        cell.text = LapText(race, c);
        break;
    case kLapTime: {
        bool timed = false;
        if (!ShowsTimeAndSpeed(c)) {
            cell.text = c.m_bManual ? "Manual" : kNoValue;
        } else if (c.m_bManual) {
            // The trailing "M" marks a manual crossing whose time is shown; on lap 1 there is no
            // time and the cell reads "---M".
            cell.text = (c.m_lap > 1 ? FormatElapsed(LapSeconds(c), g_Precision) : kNoValue) + "M";
        } else if (c.m_lap > 1 || race.lapFromStart) {
            const auto seconds = static_cast<float>(LapSeconds(c));
            cell.text = FormatElapsed(seconds, g_Precision);
            timed = IsBreakout(race, racer, seconds, false);
        } else {
            cell.text = kNoValue;
        }
        // A breakout takes precedence over the leader's style: the cell turns orange and its
        // weight stays 0, the default font.
        if (timed)
            cell.back = kBreakoutOrange;
        else
            bold();
        break;
    }
    case kSpeed:
        bold();
        if (c.m_bManual)
            cell.text = "Manual";
        else
            cell.text = ShowsTimeAndSpeed(c) ? SpeedText(race, c) : kNoValue;
        break;
    case kHitsPower:
        // Leaves before bold(), so a manual crossing keeps the plain row colour here even when it
        // leads.
        if (c.m_bManual) {
            cell.text = kNoValue;
            break;
        }
        bold();
        cell.text = HitsPowerText(c, decoderType);
        break;
    case kMisc:
        bold();
        if (racer)
            cell.text = racer->m_misc;
        break;
    default:
        break;
    }
    return cell;
}

SingleCrossingsCopy::SingleCrossingsCopy(const CRaceData &race, int decoderType, int rows,
                                         const std::function<const CrossingRecord *(int row)> &entryOfRow)
    : m_decoderType(decoderType)
{
    std::lock_guard lock(race.Mutex());
    // Row 0 is the heading, so `rows` of 4 takes entries for rows 1 to 3.
    for (int row = 1; row < rows; ++row) {
        const CrossingRecord *entry = entryOfRow(row);
        // An empty row still gets a blank record, which keeps row r at index r - 1 in both
        // vectors; m_inRow tells it from a real one.
        m_entries.push_back(entry ? *entry : CrossingRecord{});
        m_inRow.push_back(entry != nullptr);
    }
    m_racers = race.m_racers;
    m_race = CrossingCellRace::Of(race);
    m_race.racers = &m_racers;
}

CrossingCell SingleCrossingsCopy::Cell(int row, int col) const
{
    const auto index = static_cast<std::size_t>(row - 1);
    // The blank records are turned back into null here, so an empty row is not drawn as a crossing
    // full of zeros.
    const bool inRow = row > 0 && index < m_entries.size() && m_inRow[index];
    return SingleCrossingsCellOf(m_race, inRow ? &m_entries[index] : nullptr, row, col, m_decoderType);
}

CrossingCell SingleCrossingsCell(const CRaceData &race, const CrossingRecord *entry, int row,
                                 int col, int decoderType)
{
    return SingleCrossingsCellOf(CrossingCellRace::Of(race), entry, row, col, decoderType);
}

// Shares the helpers of the all-crossings pane but has no leader style, and backup duplicates keep
// their scoring colour, marked only by the "-B" in the index.
CrossingCell SingleCrossingsCellOf(const CrossingCellRace &race, const CrossingRecord *entry, int row, int col,
                                   int decoderType)
{
    if (row == 0)
        return Heading(col, kSingleCrossingsColumnCount);
    CrossingCell cell;
    if (!entry)
        return cell;
    const CrossingRecord &c = *entry;
    const Scoring s(c);
    const bool marker = c.m_txId == kCounterMarkerTx;
    const RacerRecord *racer = FindRacer(race, c.m_txId);
    if (col == kIndex) {
        IndexText(cell, race, c, s, row, false);
        return cell;
    }
    cell.back = RowColour(c, s, false);
    if (marker) {
        if (col == kCarNo) {
            cell.text = "Lap+1";
            cell.weight = kBoldWeight;
        }
        return cell;
    }
    switch (col) {
    case kCarNo: CarNoText(cell, c, racer, false); break;
    case kName:
        if (racer)
            cell.text = racer->m_fullName;
        break;
    case kTxId: cell.text = FormatC("%i", c.m_txId); break;
    case kLap: cell.text = LapText(race, c); break;
    case kLapTime:
        // A manual crossing never shows a time in this pane, and lap 1 has none even when laps run
        // from the start.
        if (c.m_bManual)
            cell.text = "Manual";
        else if (ShowsTimeAndSpeed(c) && c.m_lap > 1)
            cell.text = FormatElapsed(LapSeconds(c), g_Precision);
        else
            cell.text = kNoValue;
        break;
    case kSpeed:
        if (c.m_bManual) {
            cell.text = "Manual";
        } else if (ShowsTimeAndSpeed(c)) {
            cell.text = SpeedText(race, c);
            // Here the breakout colours the speed cell, not the lap time, and needs both a real
            // speed and a margin above 0.
            if (cell.text != kNoValue && IsBreakout(race, racer, LapSeconds(c), true))
                cell.back = kBreakoutOrange;
        } else {
            cell.text = kNoValue;
        }
        break;
    case kHitsPower: cell.text = c.m_bManual ? kNoValue : HitsPowerText(c, decoderType); break;
    default: break;
    }
    return cell;
}

void ApplyCrossingCell(GridItem &item, const CrossingCell &cell)
{
    item.text = QString::fromLatin1(cell.text);
    item.image = cell.image;
    // CLR_DEFAULT and a weight of 0 mean "not set": the item keeps what it already holds, so it
    // should arrive with the default cell's style. Text and image are overwritten in any case.
    if (cell.back != CLR_DEFAULT)
        item.backColor = cell.back;
    if (cell.textColor != CLR_DEFAULT)
        item.textColor = cell.textColor;
    if (cell.weight != 0)
        item.font.weight = cell.weight;
}
