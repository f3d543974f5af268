#pragma once

#include "links/ndkmessage.h"

#include <cstdint>
#include <string>

class CRaceData;
struct CrossingRecord;
struct RacerRecord;
struct ScoredCrossing;

// The application messages between the program and its viewer clients.
enum ViewerMessageId : int
{
    kViewerJoin = 0,       // viewer: its name
    kViewerRemoved = 1,    // to all: an empty text
    kViewerText = 2,       // viewer: a text; relayed to the others as an empty text and the text
    kViewerTestMessage = 3,
    kViewerMode = 4,       // the qualifying flag
    kViewerRaceState = 5,  // class name, qualifying flag, race state
    kViewerRacerLine = 7,  // one racer's line, 16 elements
};

enum ViewerRaceState : int
{
    ViewerRaceNewSession = 0,
    ViewerRaceGreen = 1,
    ViewerRaceCaution = 2,
    ViewerRaceRedFlag = 3,
    ViewerRaceStopped = 4,
};

CNDKMessage BuildViewerModeMessage(bool qualify);
CNDKMessage BuildRaceStateMessage(const std::string &className, bool qualify, int state);

// The crossing that completed the racer's latest counted lap, searched from the newest end of
// the log; null when the log holds none. The caller holds the race-data mutex.
const CrossingRecord *FindLastCountedCrossing(const CRaceData &race, std::int32_t txId);

// A racer's line of the running and results orders, with the position given. The caution and
// restart elements describe the racer's last counted crossing. The caller holds the race-data
// mutex.
CNDKMessage BuildRacerLineMessage(const CRaceData &race, const RacerRecord &racer, int position);

// A racer's line for a crossing scored: its laps, times and qualifying place as the crossing
// left them, the caution and restart elements of that crossing, and the last lap, best lap and
// speed rounded to the decimals given; the names are the racer's. The caller holds the
// race-data mutex.
CNDKMessage BuildCrossingLineMessage(const CRaceData &race, const RacerRecord &racer,
                                     const ScoredCrossing &scored, int position, int precision);
