#pragma once

class CRaceData;
class OptionHandle;
class SessionOutputs;
class SessionView;

// What the session redoes after an option that changes how laps count was set: the lap filters
// (minimum lap time, hits and power), the backup interval and the caution, red-flag and
// first-crossing rules. The whole session is rescored under the new value, and the outputs and
// the session's view take the new standings. The session calls it for the Setup page's options
// and dialogs and for tavrick-sh's option commands alike, after they set an option; an option
// that changes no lap count redoes nothing. True when the view is then to follow the crossings
// as after new ones, which the session does at its pace. Takes the race-data mutex (through the
// rescore); call it without holding it.
bool FollowScoringOption(const OptionHandle &option, CRaceData &race, SessionOutputs &outputs, SessionView &view);
