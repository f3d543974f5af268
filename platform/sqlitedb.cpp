/*
 * Copies tables into a private in-memory SQLite database and runs statements against them. Open
 * must succeed first, because it makes the connection held in m_db and registers the text
 * collation; LoadTable and Query report an error without it. LoadTable turns each DbValue into a
 * bound parameter through Bind, and Query turns result cells back through ColumnValue. Whenever
 * SQLite orders or compares a column declared with the collation, it calls back through
 * CollateText into CompareDbText, which walks both texts with a pair of TextKeys.
 */
#include "platform/sqlitedb.h"

#include <sqlite3.h>

#include <memory>
#include <new>
#include <strings.h>

namespace {

// A character of a text for comparison: case folded over Latin-1; with 'plain', accented
// Latin letters also lose their accent, and the ligatures and the sharp s spread to two
// letters.
class TextKeys
{
public:
    TextKeys(std::string_view text, bool plain) : m_text(text), m_plain(plain) {}

    // The next key; 0 at the end.
    char32_t Next()
    {
        // The second letter of a spread character goes out before the text is looked at again, so
        // a final sharp s still gives its second 's' once m_text is empty.
        if (m_pending) {
            const char32_t pending = m_pending;
            m_pending = 0;
            return pending;
        }
        if (m_text.empty())
            return 0;
        char32_t point = FoldLatinCase(TakeUtf8CodePoint(m_text));
        if (point == 0)
            point = 0x110000; // a NUL inside a text is not its end
        // Without 'plain' the accented letter itself is the key, which is what lets the second
        // pass of CompareDbText tell it from its plain letter.
        if (!m_plain || point < 0xDF || point > 0xFF)
            return point;
        // The folded Latin-1 letters from 0xDF (sharp s) to 0xFF (y with diaeresis).
        static constexpr char kPlain[] = "saaaaaaaceeeeiiiidnooooo\xf7ouuuuyty";
        // One byte for each of the 33 code points from 0xDF to 0xFF plus the terminating NUL, 34
        // in all; a dropped or added letter would shift every later one.
        static_assert(sizeof kPlain == 0xFF - 0xDF + 2);
        if (point == 0xDF)
            m_pending = 's';
        else if (point == 0xE6)
            m_pending = 'e';
        else if (point == 0xFE)
            m_pending = 'h';
        // The cast keeps the division sign at 0xF7; through a signed char it would become a huge
        // key.
        return static_cast<unsigned char>(kPlain[point - 0xDF]);
    }

private:
    std::string_view m_text;
    bool m_plain;
    char32_t m_pending = 0;
};

// Compares key by key, not byte by byte, since one character can give two keys. The end counts as
// 0, below every other key, so a text sorts before its own extensions: "car" comes before "cars".
int CompareKeys(std::string_view a, std::string_view b, bool plain)
{
    TextKeys left(a, plain), right(b, plain);
    for (;;) {
        const char32_t l = left.Next();
        const char32_t r = right.Next();
        if (l != r)
            return l < r ? -1 : 1;
        // The keys are equal here, so a 0 means that both texts ended together.
        if (l == 0)
            return 0;
    }
}

// SQLite passes lengths in bytes and promises no terminating NUL, so the views must be built from
// the lengths.
int CollateText(void *, int lengthA, const void *a, int lengthB, const void *b)
{
    return CompareDbText(std::string_view(static_cast<const char *>(a), static_cast<std::size_t>(lengthA)),
                         std::string_view(static_cast<const char *>(b), static_cast<std::size_t>(lengthB)));
}

// Table and column names cannot be bound as parameters, so they go into the SQL as quoted
// identifiers with inner quotes doubled: a"b becomes "a""b".
std::string QuoteIdentifier(const std::string &name)
{
    std::string quoted = "\"";
    for (const char c : name) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    return quoted + '"';
}

// Only text columns get the collation; date-times are stored as text but compare byte by byte. The
// name in the literal must stay equal to kTextCollation, since SQLite finds the collation by name.
const char *ColumnType(DbColumnKind kind)
{
    switch (kind) {
    case DbColumnKind::Integer:
        return "INTEGER";
    case DbColumnKind::Real:
        return "REAL";
    case DbColumnKind::DateTime:
        return "TEXT";
    case DbColumnKind::Blob:
        return "BLOB";
    case DbColumnKind::Text:
        break;
    }
    return "TEXT COLLATE JETTEXT";
}

// Finalizes the statement on every way out of LoadTable and Query, early returns and exceptions
// included.
struct StatementDeleter
{
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// Parameter indexes start at 1. A string holds either text or raw bytes, so the column's kind
// decides which of the two SQLite stores; a value that is no number and no string becomes NULL.
// SQLITE_TRANSIENT makes SQLite copy the bytes, which LoadTable needs because its value is gone
// before the statement is stepped.
int Bind(sqlite3_stmt *statement, int index, const DbValue &value, DbColumnKind kind)
{
    if (const auto *number = std::get_if<std::int64_t>(&value))
        return sqlite3_bind_int64(statement, index, *number);
    if (const auto *real = std::get_if<double>(&value))
        return sqlite3_bind_double(statement, index, *real);
    if (const auto *text = std::get_if<std::string>(&value)) {
        if (kind == DbColumnKind::Blob)
            return sqlite3_bind_blob64(statement, index, text->data(), text->size(), SQLITE_TRANSIENT);
        return sqlite3_bind_text64(statement, index, text->data(), text->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    return sqlite3_bind_null(statement, index);
}

DbValue ColumnValue(sqlite3_stmt *statement, int index)
{
    // The type is that of this one cell, not of the declared column, so cells of one column can
    // come back as different alternatives.
    switch (sqlite3_column_type(statement, index)) {
    case SQLITE_INTEGER:
        return static_cast<std::int64_t>(sqlite3_column_int64(statement, index));
    case SQLITE_FLOAT:
        return sqlite3_column_double(statement, index);
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, index));
        // The byte count is asked for after the text, so that it measures the UTF-8 form; passing
        // it on keeps a NUL inside the text.
        return std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(statement, index)));
    }
    case SQLITE_BLOB: {
        const auto *bytes = static_cast<const char *>(sqlite3_column_blob(statement, index));
        return std::string(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(statement, index)));
    }
    default:
        return {};
    }
}

} // namespace

// Accents only break ties. The first pass puts "Ähre" before "Zaun", where raw code points would
// put it after. "Müller" and "muller" tie there, and the second pass puts the plain one first,
// since u is 0x75 and ü is 0xFC. "ABC" and "abc" are simply equal.
int CompareDbText(std::string_view a, std::string_view b)
{
    // Grouping compares mostly equal texts; and plain ASCII has no accents to tell apart.
    if (a == b)
        return 0;
    const int plain = CompareKeys(a, b, true);
    const auto beyondAscii = [](std::string_view text) {
        for (const char c : text)
            if (static_cast<unsigned char>(c) >= 0x80)
                return true;
        return false;
    };
    if (plain != 0 || (!beyondAscii(a) && !beyondAscii(b)))
        return plain;
    return CompareKeys(a, b, false);
}

int DbResult::ColumnIndex(std::string_view name) const
{
    // With duplicate column names the first one wins. The sizes are compared first because a
    // string_view need not end in a NUL.
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].size() == name.size() && strncasecmp(columns[i].data(), name.data(), name.size()) == 0)
            return static_cast<int>(i);
    return -1;
}

SqliteDb::~SqliteDb()
{
    Close();
}

void SqliteDb::Close()
{
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}

bool SqliteDb::Open(std::string &error)
{
    // The old database goes first, so a failed Open leaves none open and its tables are lost
    // either way.
    Close();
    sqlite3 *db = nullptr;
    const int opened = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (opened == SQLITE_OK)
        sqlite3_create_collation(db, kTextCollation, SQLITE_UTF8, nullptr, CollateText);
    if (opened != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails; it carries the message
        // and must still be closed, after the message is copied.
        error = db ? sqlite3_errmsg(db) : sqlite3_errstr(opened);
        sqlite3_close_v2(db);
        return false;
    }
    m_db = db;
    return true;
}

bool SqliteDb::Execute(const char *sql, std::string &error)
{
    char *message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    error = message ? message : sqlite3_errmsg(m_db);
    // SQLite allocated the message, so its own function must free it; a null pointer does no harm.
    sqlite3_free(message);
    return false;
}

bool SqliteDb::LoadTable(const DbTable &table, std::string &error)
{
    if (!m_db) {
        error = "The database is not open.";
        return false;
    }
    try {
        std::string create = "CREATE TABLE " + QuoteIdentifier(table.name) + " (";
        std::string insert = "INSERT INTO " + QuoteIdentifier(table.name) + " VALUES (";
        // Two columns A and B of integers give CREATE TABLE "T" ("A" INTEGER, "B" INTEGER) and
        // INSERT INTO "T" VALUES (?, ?).
        for (std::size_t i = 0; i < table.columns.size(); ++i) {
            const char *separator = i ? ", " : "";
            create += separator + QuoteIdentifier(table.columns[i].name) + ' ' + ColumnType(table.columns[i].kind);
            insert += i ? ", ?" : "?";
        }
        create += ')';
        insert += ')';

        // SQLite's CREATE TABLE is transactional too, so the rollback in 'fail' removes the table
        // along with its rows.
        if (!Execute("BEGIN", error))
            return false;
        // The description arrives as a string of its own, because ROLLBACK overwrites SQLite's
        // message; an error of the rollback is dropped so that the first cause is reported.
        const auto fail = [&](const std::string &description) {
            error = description;
            std::string ignored;
            Execute("ROLLBACK", ignored);
            return false;
        };
        if (!Execute(create.c_str(), error))
            return fail(error);
        sqlite3_stmt *raw = nullptr;
        if (sqlite3_prepare_v2(m_db, insert.c_str(), -1, &raw, nullptr) != SQLITE_OK)
            return fail(sqlite3_errmsg(m_db));
        const Statement statement(raw);
        for (const DbRow &row : table.rows) {
            // A statement that has been stepped refuses new bindings until it is reset; on the
            // first row this does nothing. Old bindings survive a reset, so every column is bound
            // again for each row.
            sqlite3_reset(raw);
            for (std::size_t i = 0; i < table.columns.size(); ++i) {
                // A row shorter than the column list is filled up with default values, and extra
                // cells are ignored.
                const DbValue value = i < row.size() ? row[i] : DbValue{};
                if (Bind(raw, static_cast<int>(i + 1), value, table.columns[i].kind) != SQLITE_OK)
                    return fail(sqlite3_errmsg(m_db));
            }
            if (sqlite3_step(raw) != SQLITE_DONE)
                return fail(sqlite3_errmsg(m_db));
        }
        // A failed COMMIT is rolled back as well, and 'fail' returns false.
        return Execute("COMMIT", error) || fail(error);
    } catch (const std::bad_alloc &) {
        error = "Out of memory.";
        return false;
    }
}

bool SqliteDb::Query(const std::string &sql, DbResult &result, std::string &error) const
{
    result = {};
    if (!m_db) {
        error = "The database is not open.";
        return false;
    }
    try {
        sqlite3_stmt *raw = nullptr;
        // Only the first statement of the text is compiled; whatever follows it is not run.
        if (sqlite3_prepare_v2(m_db, sql.c_str(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK) {
            error = sqlite3_errmsg(m_db);
            return false;
        }
        // Blank text or a lone comment compiles without an error but gives no statement.
        if (!raw) {
            error = "The statement is empty.";
            return false;
        }
        const Statement statement(raw);
        // A statement that returns no rows has 0 columns and reaches SQLITE_DONE at the first
        // step, which is a success with an empty result.
        const int count = sqlite3_column_count(raw);
        for (int i = 0; i < count; ++i) {
            const char *name = sqlite3_column_name(raw, i);
            result.columns.emplace_back(name ? name : "");
        }
        for (;;) {
            const int step = sqlite3_step(raw);
            if (step == SQLITE_DONE)
                return true;
            if (step != SQLITE_ROW) {
                error = sqlite3_errmsg(m_db);
                // Rows read before the failure are dropped, so a caller never takes part of a
                // result for the whole; the column names stay.
                result.rows.clear();
                return false;
            }
            DbRow &row = result.rows.emplace_back();
            row.reserve(static_cast<std::size_t>(count));
            for (int i = 0; i < count; ++i)
                row.push_back(ColumnValue(raw, i));
        }
    } catch (const std::bad_alloc &) {
        error = "Out of memory.";
        result = {};
        return false;
    }
}
