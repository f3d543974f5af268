#pragma once

#include <string>

// The program from its process-wide objects to the end of its main window, once the
// application object of the windows exists and the message-box and file-chooser hooks are in
// place: the settings store (the file next to the program, or the one given) held against
// other writers, what a crash left of the atomic writes removed, the engine, the links and the
// race data made, then the application run. Returns the program's exit status.
int RunTavrick(const std::string &settingsFile = {});
