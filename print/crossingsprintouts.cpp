// The crossing logs on paper: every entry of the session's log, and the crossings of one racer.

#include "print/resultsprinter.h"

#include "engine/texthelpers.h"
#include "platform/cformat.h"
#include "print/printdc.h"
#include "print/printoutframe.h"
#include "print/printsnapshot.h"
#include "print/reportflags.h"

#include <vector>

namespace {

constexpr int kIndexSize = 12;
constexpr int kCellSize = 10;

// The crossing's flag bytes as the index column shows them after its number.
std::string FlagTags(const CrossingRecord &crossing, bool withDeleted)
{
    // Each tag brings its own leading blank, so the result can follow the number directly:
    // crossing 7, under caution and deleted, reads "7 Y Del".
    std::string tags;
    if (crossing.m_bCaution)
        tags += " Y";
    if (crossing.m_bCautionScore)
        tags += " Y-S";
    if (crossing.m_bPreStart)
        tags += " Pre";
    if (crossing.m_bRestart)
        tags += " RF";
    if (withDeleted && crossing.m_bDeleted)
        tags += " Del";
    return tags;
}

// An uncounted crossing still shows its lap when it fell under caution, met the minimum time and
// power, and has a lap above 0. When the first crossing is not counted as a lap, numbers drop by
// one: m_lap 5 prints as 4, and m_lap 1 prints as dashes.
std::string LapText(const CrossingRecord &crossing, bool countFirstCross)
{
    const auto lap = static_cast<long long>(crossing.m_lap);
    const bool cautionLap = !crossing.m_bCounted && crossing.m_bCaution && crossing.m_bMinTimeOk
        && crossing.m_bMinPowerOk && lap > 0;
    if (!crossing.m_bCounted && !cautionLap)
        return "---";
    if (countFirstCross)
        return std::to_string(lap);
    return lap > 1 ? std::to_string(lap - 1) : "---";
}

// The cast comes before the division so that the fraction survives: 12345 ticks at 1000 per second
// are 12.345 seconds.
double LapSeconds(const CrossingRecord &crossing, const PrintSnapshot &data)
{
    return static_cast<double>(crossing.m_time - crossing.m_prevTime) / data.ticksPerSecond;
}

// Stricter than LapText: a caution lap that is not counted has a number there but no time here.
// The first lap has a time only when the first crossing counts.
std::string LapTimeText(const CrossingRecord &crossing, const PrintSnapshot &data, bool manualShown)
{
    if (!crossing.m_bCounted)
        return "---";
    if (manualShown && crossing.m_bManual)
        return "Manual";
    if (data.countFirstCross || crossing.m_lap > 1)
        return FormatElapsed(LapSeconds(crossing, data), 3);
    return "---";
}

// The first lap never has a speed, even where LapTimeText shows its time. The result is in track
// length units per hour: a length of 0.5 in 18 seconds, which is 0.005 hours, gives 100.000.
std::string SpeedText(const CrossingRecord &crossing, const PrintSnapshot &data, bool manualShown)
{
    if (!crossing.m_bCounted)
        return "---";
    if (manualShown && crossing.m_bManual)
        return "Manual";
    if (crossing.m_lap <= 1)
        return "---";
    const float hours = static_cast<float>(LapSeconds(crossing, data) / 3600.0);
    return FormatC("%.3f", static_cast<double>(data.trackLength / hours));
}

// The marker ids are tested before the racer, since they stand for events in the log; dashes cover
// both an unknown transponder and a racer without a number.
std::string CarText(const CrossingRecord &crossing, const RacerRecord &racer)
{
    if (crossing.m_txId == kCounterMarkerTx)
        return "Lap+1";
    if (crossing.m_txId == kFinishMarkerTx)
        return "FINISH";
    return racer.m_carNo.empty() ? "---" : racer.m_carNo;
}

} // namespace

void CResultsPrinter::PrintCrossingsAll(CPrintDC &dc, CReportPage &page)
{
    const PrintSnapshot &data = *m_data;
    const double top = DrawPageFrame(dc, page, data, m_strSession, "Crossings - All", 0.5);
    CTablePrintout table(dc, page, data,
                         {{"Index", 0.75}, {"No.", 0.5}, {"Name", 2.0}, {"Trns ID", 1.0}, {"Lap", 0.75},
                          {"Lap Time", 1.0}, {"Speed", 0.75}, {"Hits/Power", 0.75}, {"Misc", 0.75}},
                         0.5);
    table.Start(top, data.crossings.size());
    // An empty record takes the place of a racer that is not found, so the cells below need no
    // null checks.
    const RacerRecord nobody;
    // When the printing is given up, the loop ends but the table is still finished and the layout
    // stored, unlike in PrintCrossingsSingle.
    for (std::size_t i = 0; i < data.crossings.size() && !dc.GivenUp(); ++i) {
        const CrossingRecord &crossing = data.crossings[i];
        const RacerRecord *found = data.FindRacer(crossing.m_txId);
        const RacerRecord &racer = found ? *found : nobody;
        const bool marker = crossing.IsMarker();
        // The order must match the nine column headings, and the bold rule below picks columns 3
        // and 8 by position. Power prints as half the power byte: 12 hits with a byte of 37 read
        // "12/18.5".
        const std::string cells[] = {
            std::to_string(i + 1) + FlagTags(crossing, true),
            CarText(crossing, racer),
            RacerName(racer),
            marker ? "" : std::to_string(crossing.m_txId),
            LapText(crossing, data.countFirstCross),
            LapTimeText(crossing, data, true),
            SpeedText(crossing, data, true),
            crossing.m_bManual ? "---" : FormatC("%i/%.1f", crossing.m_hits, crossing.PowerByte() / 2.0),
            racer.m_misc,
        };
        // The lap's leading crossing stands out in a race; the transponder and misc never do.
        const bool bold = !data.qualify && i < data.leadsLap.size() && data.leadsLap[i];
        const int row = table.NextRow();
        for (int c = 0; c < 9; ++c) {
            const bool boldCell = bold && c != 3 && c != 8;
            table.Cell(row, c, c == 0 ? kIndexSize : kCellSize, boldCell ? TF_BOLD | TF_CENTER : TF_CENTER,
                       cells[c]);
        }
    }
    table.Finish();
    // The row counts are taken over only after the table is finished.
    m_layout.rowsFirst = table.RowsFirst();
    m_layout.rowsLater = table.RowsLater();
}

void CResultsPrinter::PrintCrossingsSingle(CPrintDC &dc, CReportPage &page)
{
    const PrintSnapshot &data = *m_data;
    const RacerRecord nobody;
    const RacerRecord *found = data.FindRacer(m_selectedTx);
    const RacerRecord &racer = found ? *found : nobody;
    // Counter markers and the racer's crossings that are not deleted, in log order.
    std::vector<const CrossingRecord *> rows;
    // The rows are gathered before the table starts because Start needs their number. The pointers
    // stay good as long as the snapshot's list of crossings is not changed.
    for (const CrossingRecord &crossing : data.crossings)
        if (crossing.m_txId == kCounterMarkerTx || (crossing.m_txId == m_selectedTx && !crossing.m_bDeleted))
            rows.push_back(&crossing);

    const double top = DrawPageFrame(dc, page, data, m_strSession, "Crossings - Single", 0.5);
    CTablePrintout table(dc, page, data,
                         {{"Index", 0.75}, {"No.", 0.5}, {"Name", 2.0}, {"Trns ID", 1.0}, {"Lap", 0.75},
                          {"Lap Time", 1.0}, {"Speed", 0.75}},
                         0.1);
    table.Start(top, rows.size());
    for (const CrossingRecord *crossing : rows) {
        // Leaves without finishing the table, so m_layout keeps its earlier values.
        if (dc.GivenUp())
            return;
        const int row = table.NextRow();
        // The number comes from the table's row, not from the place in the full log, so a crossing
        // can have a different index in the "Crossings - All" printout.
        table.Cell(row, 0, kIndexSize, TF_CENTER, std::to_string(row + 1) + FlagTags(*crossing, false));
        // A counter marker belongs to no racer, so its row ends after the second column and the
        // racer's name and number do not appear on it.
        if (crossing->m_txId == kCounterMarkerTx) {
            table.Cell(row, 1, kIndexSize, TF_CENTER, "Lap+1");
            continue;
        }
        // These cells begin at the second column, the index being drawn already, hence the c - 1
        // in the loop.
        const std::string cells[] = {
            racer.m_carNo.empty() ? "---" : racer.m_carNo,
            RacerName(racer),
            std::to_string(crossing->m_txId),
            LapText(*crossing, data.countFirstCross),
            LapTimeText(*crossing, data, false),
            SpeedText(*crossing, data, false),
        };
        for (int c = 1; c < 7; ++c)
            table.Cell(row, c, kCellSize, TF_CENTER, cells[c - 1]);
    }
    table.Finish();
    m_layout.rowsFirst = table.RowsFirst();
    m_layout.rowsLater = table.RowsLater();
}
