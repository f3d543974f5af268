#pragma once

#include "platform/dbtable.h"

#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

// The rows a statement gave, with the names of its result columns.
struct DbResult
{
    std::vector<std::string> columns;
    std::vector<DbRow> rows;

    // The index of the result column of that name, without regard to letter case; -1 for none.
    int ColumnIndex(std::string_view name) const;
};

// An in-memory SQLite database into which tables of another database are copied, so that the
// statements written for that database run unchanged. Text columns compare without regard to
// case, accented Latin letters included, and sort accented letters with their plain ones, as
// the file's own engine does. Every SQLite failure comes back as false with SQLite's
// description.
class SqliteDb
{
public:
    SqliteDb() = default;
    ~SqliteDb();
    SqliteDb(const SqliteDb &) = delete;
    SqliteDb &operator=(const SqliteDb &) = delete;

    // A new, empty database (a database open before is given up).
    bool Open(std::string &error);
    bool IsOpen() const { return m_db != nullptr; }

    // Creates the table and fills it, all or nothing.
    bool LoadTable(const DbTable &table, std::string &error);

    // Runs one statement and collects every row it gives.
    bool Query(const std::string &sql, DbResult &result, std::string &error) const;

private:
    void Close();
    bool Execute(const char *sql, std::string &error);

    sqlite3 *m_db = nullptr;
};

// The name of the text collation of the copied tables, and the comparison behind it (less than
// zero, zero, greater than zero), for tests.
inline constexpr const char *kTextCollation = "JETTEXT";
int CompareDbText(std::string_view a, std::string_view b);
