/*
 * Computes the line-up from the race data and prints a LINEUP line per racer, closed by END.
 */
#include "tools/tavrick-sh/lineupcommands.h"

#include "core/lineup.h"
#include "engine/options.h"
#include "engine/racedata.h"
#include "tools/tavrick-sh/shell.h"

#include <mutex>

void RegisterLineupCommands(Shell &shell, CRaceData &race)
{
    shell.AddCommand("lineup", "lineup", [&shell, &race](const ShellArgs &args) {
        if (args.Count() != 1)
            return shell.UsageError();
        CLineup lineup(race);
        lineup.BuildLineup();
        // Taken after BuildLineup() returns and held through the loop, since the cell texts are
        // read from the race.
        std::lock_guard lock(race.Mutex());
        int place = 0;
        for (const RacerRecord &racer : lineup.Original()) {
            ++place;
            // Places count from 1 and the crossings from 0, so place 1 reads entry 0; the two
            // lists must run in the same order.
            const CrossingRecord &placing = lineup.PlacingCrossings()[static_cast<std::size_t>(place) - 1];
            Shell::Print("LINEUP",
                         {{"place", std::to_string(place)},
                          {"tx", std::to_string(racer.m_txId)},
                          {"car", Shell::Value(CLineup::CellText(race, racer, place, 1))},
                          {"lap", CLineup::CellText(race, racer, place, 2)},
                          {"lag", Shell::Value(CLineup::CellText(race, racer, place, 3))},
                          {"t", Shell::Seconds(static_cast<double>(placing.m_time) / g_TicksPerSecond)}});
        }
        // Printed for an empty line-up too, so a reader can wait for it.
        Shell::Print("END");
    });
}
