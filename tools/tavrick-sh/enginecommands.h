#pragma once

class Shell;

// The race engine's commands: settings and options, assignments, flag state, crossings handed
// off as the decoder link does, the clocks, and dumps of the standings, the log and the lap
// leaders. Every published crossing prints a PUBLISH line.
void RegisterEngineCommands(Shell &shell);
