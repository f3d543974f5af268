#pragma once

#include "platform/sqlitedb.h"

#include <cstdint>
#include <string>
#include <string_view>

// The rows of one statement with a cursor over them, as the back-office listings read them:
// run (again), test for the end, read a field by name, move on.
class CDbRecordSet
{
public:
    // Runs the statement; the cursor stands on the first row. False with the database's
    // description, and no rows, when it cannot be run.
    bool Open(const SqliteDb &database, const std::string &sql, std::string &error);

    bool IsEOF() const { return m_row >= m_result.rows.size(); }
    bool IsEmpty() const { return m_result.rows.empty(); }
    void MoveNext();

    // The field of the current row; false with a description when the statement gave no
    // column of that name. A null field reads as the null value.
    bool Field(std::string_view name, DbValue &value, std::string &error) const;

private:
    DbResult m_result;
    std::size_t m_row = 0;
};

// A field as the listings deliver it: a whole number cut toward zero (0 for null or text that
// is no number), or Latin-1 text (empty for null).
std::int64_t DbWholeNumber(const DbValue &value);
std::string DbLatin1Text(const DbValue &value);
