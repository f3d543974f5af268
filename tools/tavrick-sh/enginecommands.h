#pragma once

class PageHost;
class Shell;

// The race engine's commands: assignments, flag state, crossings handed off as the decoder link
// does, the clocks, and dumps of the standings, the log and the lap leaders. Every published
// crossing prints a PUBLISH line.
void RegisterEngineCommands(Shell &shell);
// The settings and options commands. An option is set as the Setup page sets it: one that
// changes how laps count rescores the session shown on the host.
void RegisterOptionCommands(Shell &shell, PageHost &host);
