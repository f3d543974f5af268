#pragma once

#include <string>

// The text the Timing page's time-remaining display shows, kept as a value so that the race
// data documents can carry it from any thread: the page sets it whenever it sets the display
// (each second), the FTP feed's worker reads it, and neither touches the display itself.
void SetTimeRemainingText(const std::string &text);
std::string TimeRemainingText();
