#pragma once

class CRaceData;
class CRaceEngine;
class Session;
class Shell;

// The race engine's commands on the session: assignments, flag state, crossings handed off as
// the decoder link does, the clocks, and dumps of the standings, the log and the lap leaders.
void RegisterEngineCommands(Shell &shell, Session &session);
// The PUBLISH line of a crossing the engine published.
void PrintPublishedCrossing(const CRaceEngine &engine);
// The settings and options commands. An option is set as the Setup page sets it, and the session
// follows it: one that changes how laps count rescores it.
void RegisterOptionCommands(Shell &shell, Session &session);
