#pragma once

#include "backoffice/assigncsv.h"

#include <string>
#include <string_view>
#include <vector>

// The bytes of a ".CSV" list file read into rows, whoever wrote it. The system's own files are
// read exactly as ParseAssignCsv reads them. A file a spreadsheet saved is read for what it
// holds: a UTF-8 byte-order mark is skipped and the text made Latin-1, and cells in double
// quotes are unquoted (a quoted cell may hold commas, doubled quotes and line breaks). Such a
// file is told apart by what the system never writes: the mark, a quoted transponder cell, or
// a quoted cell holding a comma or a line break (unless the quote does not close: an operator
// may have typed one). In a spreadsheet's file a heading row is skipped and every number is
// checked, so that nothing is read into a wrong number.
//
// False, with why (naming the line), when the file cannot be read that way.
bool ReadAssignListText(std::string_view bytes, std::vector<AssignRow> &rows, std::string &problem);
