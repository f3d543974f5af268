#pragma once

class CRaceData;
class OptionHandle;
class PageHost;

// What the session redoes after an option that changes how laps count was set: the lap filters
// (minimum lap time, hits and power), the backup interval and the caution, red-flag and
// first-crossing rules. The whole session is rescored under the new value, and the outputs and
// the Timing page take the new standings. The Setup page's options and dialogs and tavrick-sh's
// option commands call it alike after they set an option; an option that changes no lap count
// redoes nothing. Takes the race-data mutex (through the rescore); call it without holding it.
void FollowScoringOption(const OptionHandle &option, CRaceData &race, PageHost &host);
