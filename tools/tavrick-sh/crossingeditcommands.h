#pragma once

class Session;
class Shell;

// The crossing commands of the all-crossings pane's menu on rows of its grid, the finish flag
// moved as a drag moves it, and the place grid's Notes, each run through the session's commands
// so that it is rescored and published as on the Timing page.
void RegisterCrossingEditCommands(Shell &shell, Session &session);
