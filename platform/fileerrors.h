#pragma once

#include <string>

// The operator-facing text for the cause of a failed file operation, from its errno value.
std::string FileErrorText(int errorNumber);

// The boxes of the text files that tables are loaded from and saved to (the grids' text files,
// the assignment lists): a failure while the data is read or goes to the disk has its own
// text, a file that does not open shows the text for its cause.
void ShowTextLoadError(int errorNumber);
void ShowTextSaveError(int errorNumber);
// The text of ShowTextSaveError's box.
std::string TextSaveErrorText(int errorNumber);
