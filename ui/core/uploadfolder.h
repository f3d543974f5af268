#pragma once

#include <string>

// "Clear Upload Directory": every ".xml" file of the folder (the extension in any letter
// case) is removed, one after the other, without a question; other files and sub-folders
// stay. A file that cannot be removed ends the clearing, the files after it staying: 0 when
// every file went, else the errno value of the failure. A missing or empty folder is no
// failure.
int ClearUploadFolder(const std::string &folder);
