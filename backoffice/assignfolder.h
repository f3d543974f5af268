#pragma once

#include <string>
#include <vector>

// The folder "Assign" of the data root, which holds one pair of files per assignment list:
// "NAME.CSV" with the rows and "NAME.DAT" with the race parameters. Names are Latin-1 bytes,
// used for the file names as they are.

// The folder as it is on disk (found without regard to letter case), else "Assign" under the
// data root.
std::string AssignFolderPath();

// The path of a list's file with the extension (".CSV" or ".DAT"): the file on disk whose name
// matches without regard to letter case, so that a list is saved back where it was found; the
// extension in upper case for a file that does not exist yet.
std::string AssignFilePath(const std::string &name, const char *extension);

// The titles (names without the extension) of the folder's ".csv" files, in the folder's order.
std::vector<std::string> ListAssignmentTitles();

// Sorts in place; the Assign page always asks for ascending natural order ("race 2" before
// "race 10").
void SortStrings(std::vector<std::string> &strings, bool ascending, bool natural);

// The text with ASCII capitals made small: names compare with it without regard to case.
std::string FoldCase(std::string text);
bool EqualNoCase(const std::string &a, const std::string &b);

// True when the name stays a file title inside the folder: no '/' and no NUL, so that no name
// taken from a list, a dialog or the shell can reach a file outside "Assign".
bool IsTitleInFolder(const std::string &name);

// Deletes the list's ".CSV" and ".DAT" files where they exist; the first error number, or 0.
int DeleteAssignmentFiles(const std::string &name);
