#pragma once

class Shell;

// The assignment lists of the Assign page on the data root: the list of lists, new lists, the
// choice of a list, its files, and edits of its grid as the grid makes them.
void RegisterAlistCommands(Shell &shell);
