#pragma once

#include "platform/utf8text.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Tables read from a database file and copied into another database, and the rows a statement
// gives back. Texts are UTF-8 (as the reader of the file hands them out); dates and times are
// ISO text "YYYY-MM-DD HH:MM:SS", which sorts as the dates do.

enum class DbColumnKind { Integer, Real, Text, DateTime, Blob };

struct DbColumn
{
    std::string name;
    DbColumnKind kind = DbColumnKind::Text;
};

// Null, a whole number, a floating-point number, or a text (the bytes of a blob).
using DbValue = std::variant<std::monostate, std::int64_t, double, std::string>;
using DbRow = std::vector<DbValue>;

struct DbTable
{
    std::string name;
    std::vector<DbColumn> columns;
    std::vector<DbRow> rows;
};

// Where the tables come from: a database file, or fixture tables in tests.
class DbTableLoader
{
public:
    virtual ~DbTableLoader() = default;

    // The tables of the file at 'path' whose names equal those asked for, without regard to
    // letter case; a table that the file does not have is left out. False, with a description
    // of the fault for the operator, when the file cannot be read.
    virtual bool LoadTables(const std::string &path, const std::vector<std::string> &names,
                            std::vector<DbTable> &tables, std::string &error) = 0;
};

// A letter's small form, over ASCII and Latin-1; every other code point as it is.
char32_t FoldLatinCase(char32_t point);
// Two UTF-8 texts (names of tables and columns) equal without regard to letter case.
bool EqualNoCase(std::string_view a, std::string_view b);

