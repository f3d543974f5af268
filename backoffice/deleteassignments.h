#pragma once

#include <string>
#include <vector>

// The question before assignment lists are deleted, naming them: true on Yes.
bool ConfirmListsDeletion(const std::vector<std::string> &names);

// The Delete Assignments dialog's Delete on the lists the operator chose: after his Yes to
// the question above, the two files of every chosen list but the one being
// timed are deleted (a file that cannot be deleted stays, without a message). The list being
// timed is named in a box and kept; it is the same list whatever the case of its letters,
// since list files are found without regard to case.
//
// Returns the list that stays current on the Assign page: the timed one when it was chosen or
// the operator said No, else none.
std::string DeleteChosenAssignments(const std::vector<std::string> &chosen, const std::string &timed);
