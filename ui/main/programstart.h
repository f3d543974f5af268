#pragma once

#include <string>

// The program from its process-wide objects to the end of its main window, once the
// application object of the windows exists and the message-box and file-chooser hooks are in
// place: the settings store (the file next to the program, or the one given) and the data
// root's session files held against other writers (a second copy of the program is told so and
// ends at once), what a crash left of the atomic writes removed, then the application run.
// Returns the program's exit status.
int RunTavrick(const std::string &settingsFile = {});
