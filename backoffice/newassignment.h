#pragma once

#include <string>

// The New Assignment dialog's OK: the two files of a new list in "Assign".
enum class NewAssignmentResult {
    Made,        // the dialog ends with OK (a file error has been shown, if any)
    EmptyName,   // "Please Enter Name!" was shown; the dialog stays open
    InvalidName, // the name would leave the folder or not travel; the dialog stays open
};

// The name is the text typed, without white space at either end. A file of the list that
// exists already is left as it is; the other one is still made. The ".CSV" file holds one
// empty row (",,," CR LF); the ".DAT" file the lines "Laps,0" and "Length,%0.3f" with the
// default track length, each ended by LF.
NewAssignmentResult MakeNewAssignment(const std::string &typedName, float defaultTrackLength);

// A list name that stays a file title in "Assign" on every desk: not empty, and without any of
// / \ : * ? " < > |, control characters or "..".
bool IsPortableListName(const std::string &name);
