// The displays and outputs that follow the session: the clocks, the lap countdown, the
// scoreboard refresh, the refresh after new crossings and the live race data.

#include "ui/dlgtiming.h"

void CDlgTiming::OnPassingsChanged() {}

void CDlgTiming::UpdateClockDisplay() {}

void CDlgTiming::UpdateRaceClock() {}

void CDlgTiming::UpdateLapsToGo() {}

void CDlgTiming::UpdateScoreboardOnce() {}

void CDlgTiming::WriteLiveRaceData(int) {}
