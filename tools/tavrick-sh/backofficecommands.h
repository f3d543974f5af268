#pragma once

class Shell;

// The back-office database as the Assign page's database mode and the Select Event dialog use
// it: open a file, list its events, choose one, list the motos of the chosen event.
void RegisterBackOfficeCommands(Shell &shell);
