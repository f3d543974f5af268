#pragma once

#include <string>

// The small web page set that shows the live race data from a web server: a page, its script,
// the server-side program that reads "racedata.xml", seven flag pictures and a logo. The files
// are resources of the program, written out unchanged into the web data folder.

struct WebPageFile
{
    int resourceId;
    const char *fileName;
};

// The eleven files in the order they are written.
inline constexpr WebPageFile kWebPageSet[] = {
    {198, "index.html"},   {199, "racedata.js"}, {200, "racedata.php"}, {201, "green.jpg"},
    {202, "yellow.jpg"},   {203, "red.jpg"},     {204, "black.jpg"},    {205, "blue.jpg"},
    {206, "white.jpg"},    {207, "checkered.jpg"}, {208, "corvanel_logo_trdmrk.gif"},
};

// Writes the resource with the id to the path, replacing a file there: 1 when written, 0 when
// the program has no such resource or the file could not be written (with the errno value in
// error, 0 for a missing resource). Nothing is shown.
int WriteResourceToFile(const std::string &path, int resourceId, int *error = nullptr);

// What the Setup page does when its web data folder browse control reports a choice (wParam 1;
// anything else does nothing): the folder becomes "SaveWebPath" (option value and settings
// store); when a file of the set is missing there (letter case aside) the operator is asked
// whether to create the web pages, and Yes writes each missing file, leaving the others as
// they are. A failed write is shown once, with its cause, and ends the writing. Returns 0.
int OnWebDataFolderChanged(int wParam, const std::string &chosenFolder);
