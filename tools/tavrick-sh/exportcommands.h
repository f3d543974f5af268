#pragma once

class CRaceData;
class Shell;

// The exports that write from the race data in memory into a given file: the results XML, the
// live race data, the feed text, and the HTML and CSV exports that need no page's grid.
void RegisterExportCommands(Shell &shell, CRaceData &race);
