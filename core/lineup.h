#pragma once

#include "core/listmoves.h"
#include "engine/crossingrecord.h"
#include "engine/racerrecord.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

class CRMonitorFeed;
class CRaceData;
class CSignWriter;
class ViewerFeed;

// The starting order for a restart after a caution or a red flag, without a window: the line-up
// as the crossings give it (or as the standings give it, with "UseRaceResultsForLineup"), and
// the same racers in the order the race director settles on, which goes to the scoreboard, the
// RMonitor clients and the viewers. The line-up window shows and moves it; tavrick-sh prints it.
class CLineup
{
public:
    static constexpr int kColumnCount = 4;

    explicit CLineup(CRaceData &race);

    // Computes the line-up afresh, both orders alike, and gives the number of racers of the
    // standings (the rows the grids make room for). Takes the race-data mutex.
    //
    // The cars line up in the order they crossed the line after the leader's last lap begun
    // under green; those who have not crossed since follow in the order of the lap before, and
    // so on back to the start. Crossings under caution place nobody, except in the stretch after
    // the start (or after pre-start crossings), where every crossing counts.
    std::size_t BuildLineup();
    // After new crossings: each racer of both orders read again from the standings.
    void RefreshRows();
    // A move of the edited order: the place reached, 0 when nothing moved.
    int Move(ListMove move, int place) { return MoveListEntry(m_modified, move, place); }
    bool IsInLineup(std::int32_t txId) const { return m_placed.count(txId) != 0; }

    const std::vector<RacerRecord> &Original() const { return m_original; }
    const std::vector<RacerRecord> &Modified() const { return m_modified; }
    // For each place, the crossing that placed the racer.
    const std::vector<CrossingRecord> &PlacingCrossings() const { return m_placingCrossings; }

    // The headings, and the cells of a place (1-based): "Pos", "No.", "Lap", "Lag" against the
    // leader of the standings. The caller holds the race-data mutex.
    static std::string Heading(int col);
    static std::string CellText(const CRaceData &race, const RacerRecord &racer, int place, int col);

    // "Update Scoreboard": the edited order on the board, row by row, and as RMonitor positions;
    // with the lap countdown on in a race of a set lap count the board shows the laps to go.
    // Nothing in a qualifying session or with the sign port closed; false then.
    bool UpdateScoreboard(CSignWriter &sign, CRMonitorFeed *rmonitor, bool lapCountdown) const;
    // "Update Network": the edited order becomes the display list and goes as RMonitor positions
    // and as racer lines to every viewer. Nothing in a qualifying session; false then. The
    // caller rewrites the live race data afterwards.
    bool UpdateNetwork(ViewerFeed *viewers, CRMonitorFeed *rmonitor);

private:
    void Clear();
    void Place(const CrossingRecord &crossing, const RacerRecord &racer);
    // The walk forward from the start index; false once every racer is placed.
    bool WalkForward(std::size_t start, bool rolled, std::size_t &remaining);

    CRaceData &m_race;
    std::vector<CrossingRecord> m_placingCrossings;
    std::vector<RacerRecord> m_original;
    std::vector<RacerRecord> m_modified;
    std::vector<RacerRecord> m_work;
    std::unordered_set<std::int32_t> m_placed;
};
