#pragma once

class Session;
class Shell;

// Edits of the past that end in a rescore (a counter marker, a deleted crossing, a lap
// adjustment), the rescore itself, and the results and recovery files of the session.
void RegisterResultsCommands(Shell &shell, Session &session);
