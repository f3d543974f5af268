#pragma once

class SessionCommands;
class SessionOutputs;
class Shell;

// The assignment lists of the Assign page on the data root: the list of lists, new lists, the
// choice of a list, its files, and edits of its grid as the grid makes them, with what a
// take-over of the list refreshes of the session's outputs. A session brought back chooses
// its list among them, as on the Assign page.
void RegisterAlistCommands(Shell &shell, SessionOutputs &outputs, SessionCommands &commands);
