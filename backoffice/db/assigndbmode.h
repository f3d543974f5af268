#pragma once

#include <string>
#include <vector>

class CBackOfficeDb;

// What the Assign page does with the back-office database in its database mode, for the page
// and the test shell alike.

// Opens the file, at the page's start with the stored path or after a file was chosen: true
// enables Select Event; false disables it, after "Unable to Open Database".
bool OpenBackOfficeFile(CBackOfficeDb &db, const std::string &path);

// A file chosen with the database browse control: it becomes "DorvoDBPath" at once and, when
// the path is not empty, is opened as above. True when it opened.
bool ChooseBackOfficeFile(CBackOfficeDb &db, const std::string &path);

// The entries of the list in database mode: one per moto of the chosen event, in ascending moto
// number, "%i,%s" with the moto number and the descriptions of its classes joined by commas
// (3,Junior,Senior); a class that runs in no moto is an entry of its own, its description
// alone. Empty while no event is chosen or when the event has no entries.
std::vector<std::string> ListEventMotos(CBackOfficeDb &db);
