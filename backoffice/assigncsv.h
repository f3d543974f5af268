#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

// The texts of one row of an assignment list: the grid's columns 1 to 7 ("Trns ID", "Racer
// No.", "Last Name", "First Name", "Misc", "Backup Trns ID", "Qualify Time"). The "Index"
// column is the row's number and is not stored.
inline constexpr int kAssignFields = 7;
using AssignRow = std::array<std::string, kAssignFields>;

// A cell text as the list file can carry it: the file is not quoted, so a comma, CR or LF
// inside a text would split the row or the line when the file is read back. Each becomes a
// blank.
std::string AssignCellText(std::string_view text);

// The ".CSV" file: one line per row, the seven texts joined by commas, each line ended by CR LF.
std::string FormatAssignCsv(const std::vector<AssignRow> &rows);

// Every line (ended by CR LF or LF; the last may have no end) becomes a row, however long it
// is; the line is cut at each comma and the k-th piece goes to field k; pieces beyond the
// seventh are dropped.
std::vector<AssignRow> ParseAssignCsv(std::string_view text);

// Reads a list's ".CSV" file, showing the boxes the grid shows for its text files; false on a
// failure. A file that is not the system's is read as backoffice/assignlisttext.h says, or
// refused with a box naming it; a refused file is not written over until it has been read, or
// is gone (the write tells so once, and gives 0).
bool ReadAssignCsv(const std::string &path, std::vector<AssignRow> &rows);
// Writes it: 0, or the errno value of the failure, which the caller tells of.
int WriteAssignCsv(const std::string &path, const std::vector<AssignRow> &rows);
