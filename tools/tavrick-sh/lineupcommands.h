#pragma once

class CRaceData;
class Shell;

// The line-up of a restart computed from the session in memory, as the Timing page's line-up
// window computes it.
void RegisterLineupCommands(Shell &shell, CRaceData &race);
