/*
 * Keeps a statement's whole result in memory with a row index as its cursor, and converts the
 * loosely typed values read from it.
 */
#include "backoffice/db/recordset.h"

#include "platform/cformat.h"

#include <algorithm>
#include <cmath>
#include <limits>

bool CDbRecordSet::Open(const SqliteDb &database, const std::string &sql, std::string &error)
{
    // Running a statement again must start at its first row, wherever the last walk stopped.
    m_row = 0;
    return database.Query(sql, m_result, error);
}

void CDbRecordSet::MoveNext()
{
    if (!IsEOF())
        ++m_row;
}

bool CDbRecordSet::Field(std::string_view name, DbValue &value, std::string &error) const
{
    const int column = m_result.ColumnIndex(name);
    if (column < 0) {
        error = "The listing has no field named " + std::string(name) + ".";
        return false;
    }
    // Past the last row at() throws, so callers test IsEOF() first.
    const DbRow &row = m_result.rows.at(m_row);
    value = static_cast<std::size_t>(column) < row.size() ? row[static_cast<std::size_t>(column)] : DbValue{};
    return true;
}

std::int64_t DbWholeNumber(const DbValue &value)
{
    double number = 0;
    // Returned without passing through double, which would lose digits above 2^53.
    if (const auto *whole = std::get_if<std::int64_t>(&value))
        return *whole;
    if (const auto *real = std::get_if<double>(&value))
        number = *real;
    else if (const auto *text = std::get_if<std::string>(&value))
        number = ParseDoubleC(*text);
    // NaN and the infinities have no whole number to be cast to.
    if (!std::isfinite(number))
        return 0;
    // Beyond these a double has no fraction left, and the cast would overflow.
    constexpr double kLimit = 9.0e18;
    // Cuts toward zero: -2.7 gives -2, and 1e19 is first clamped to 9.0e18.
    return static_cast<std::int64_t>(std::trunc(std::clamp(number, -kLimit, kLimit)));
}

std::string DbLatin1Text(const DbValue &value)
{
    if (const auto *text = std::get_if<std::string>(&value))
        return Utf8ToLatin1(*text);
    if (const auto *whole = std::get_if<std::int64_t>(&value))
        return std::to_string(*whole);
    // %g keeps six significant digits, so 1234567.0 becomes "1.23457e+06".
    if (const auto *real = std::get_if<double>(&value))
        return FormatC("%g", *real);
    return {};
}
