/*
 * Reads the tables of a Jet database into typed rows by way of mdbtools. Open loads the whole file
 * into memory and has the library parse that buffer, and the handle keeps both for the reads that
 * follow. ReadTable finds a table in the catalog, binds a text buffer to each column and fetches
 * row after row; a value is taken from the bound text or, for types such as floats, money and
 * dates, from the library's page buffer. LoadTables runs this whole path for a list of names.
 */
#include "platform/mdbfile.h"

#include "platform/cformat.h"
#include "platform/fileerrors.h"
#include "platform/files.h"

#include <mdbtools.h>

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

// Memo texts longer than this are cut: the library copies every value into a buffer of this
// size per column.
constexpr std::size_t kBindSize = 256 * 1024;

std::string Unrecognized(const std::string &path)
{
    return "Unrecognized database format '" + path + "'.";
}

// Goes together with ValueOf: a type moved to another kind here needs its value made in that kind
// there.
DbColumnKind KindOf(int type)
{
    switch (type) {
    case MDB_BOOL:
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
    case MDB_COMPLEX:
        return DbColumnKind::Integer;
    case MDB_MONEY:
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_NUMERIC:
        return DbColumnKind::Real;
    case MDB_DATETIME:
        return DbColumnKind::DateTime;
    case MDB_BINARY:
    case MDB_OLE:
        return DbColumnKind::Blob;
    default:
        return DbColumnKind::Text;
    }
}

// Days from 1 January 1970 to a civil date of the proleptic Gregorian calendar, and back.
void CivilFromDays(long long days, long long &year, int &month, int &day)
{
    // Counts from 1 March of year 0 instead, so that a leap day is the last day of its year. Day 0
    // becomes 719468: era 4, day 135080 of it, year 369, day 306 of that year, month index 10,
    // which is 1 January 1970.
    days += 719468;
    // An era is 400 years, 146097 days. Division truncates toward zero, so negative days are
    // shifted first to round down: -1 gives era -1, not 0.
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months are numbered from March as 0; from there each five months have 153 days.
    const long long monthIndex = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    // January and February end a year that began in March, so they belong to the next civil year.
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

// The value of the column in the row the table stands on, where it lies in the page buffer.
const unsigned char *RawValue(MdbHandle *mdb, const MdbColumn *column, int size)
{
    // A length other than the type's own, zero included, gives null, which the callers turn into
    // an empty value. The pointer holds only until the next row is fetched.
    if (column->cur_value_len != size || column->cur_value_start < 0 ||
        column->cur_value_start + size > static_cast<int>(sizeof mdb->pg_buf))
        return nullptr;
    return mdb->pg_buf + column->cur_value_start;
}

DbValue WholeNumber(const char *text, int length)
{
    if (length <= 0)
        return {};
    const std::string word(text, static_cast<std::size_t>(length));
    // A boolean may come as a word, giving 1 or 0; other text goes through strtoll, which gives 0
    // where there is no number.
    if (word == "TRUE" || word == "FALSE")
        return static_cast<std::int64_t>(word == "TRUE");
    return static_cast<std::int64_t>(std::strtoll(word.c_str(), nullptr, 10));
}

DbValue ValueOf(MdbHandle *mdb, const MdbColumn *column, const char *bound, int length)
{
    switch (column->col_type) {
    case MDB_BOOL:
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
    case MDB_COMPLEX:
        return WholeNumber(bound, length);
    case MDB_FLOAT:
        // Decoded from the stored bytes, so that no digits are lost in a printed form.
        if (const unsigned char *raw = RawValue(mdb, column, 4))
            return static_cast<double>(mdb_get_single(const_cast<unsigned char *>(raw), 0));
        return {};
    case MDB_DOUBLE:
        if (const unsigned char *raw = RawValue(mdb, column, 8))
            return mdb_get_double(const_cast<unsigned char *>(raw), 0);
        return {};
    case MDB_MONEY:
        // Ten-thousandths, as a 64-bit little-endian integer.
        if (const unsigned char *raw = RawValue(mdb, column, 8)) {
            std::uint64_t bits = 0;
            // From the highest byte down, so that the lowest ends in the lowest bits: 39 30
            // followed by six zero bytes gives 12345, which is 1.2345.
            for (int i = 7; i >= 0; --i)
                bits = (bits << 8) | raw[i];
            // Signed before the division, so that eight FF bytes give -0.0001 and not a huge
            // amount.
            return static_cast<double>(static_cast<std::int64_t>(bits)) / 10000.0;
        }
        return {};
    case MDB_DATETIME:
        if (const unsigned char *raw = RawValue(mdb, column, 8)) {
            std::string iso = JetDateToIso(mdb_get_double(const_cast<unsigned char *>(raw), 0));
            if (!iso.empty())
                return iso;
        }
        return {};
    case MDB_NUMERIC: {
        if (length <= 0)
            return {};
        // The library writes the decimal point of the process's locale.
        std::string text(bound, static_cast<std::size_t>(length));
        for (char &c : text)
            if (c == ',')
                c = '.';
        return ParseDoubleC(text);
    }
    case MDB_BINARY:
        if (length <= 0)
            return {};
        // The bound length only tells that there is a value; the count of bytes is the column's
        // own, since the bound text may have another length.
        if (const unsigned char *raw = RawValue(mdb, column, column->cur_value_len))
            return std::string(reinterpret_cast<const char *>(raw), static_cast<std::size_t>(column->cur_value_len));
        return {};
    // The contents are not read: the column is listed as a Blob and its values are empty.
    case MDB_OLE:
        return {};
    default:
        if (length <= 0)
            return {};
        return std::string(bound, static_cast<std::size_t>(length));
    }
}

} // namespace

struct JetFile::Handle
{
    std::string bytes; // the library reads the file from here
    std::string path;
    MdbHandle *mdb = nullptr;

    // This body runs before the members are destroyed, so the library closes while the bytes it
    // reads from still exist.
    ~Handle()
    {
        if (mdb)
            mdb_close(mdb);
    }
};

JetFile::JetFile() = default;

JetFile::~JetFile() = default;

void JetFile::Close()
{
    m_handle.reset();
}

bool JetFile::IsOpen() const
{
    return m_handle != nullptr;
}

bool JetFile::Open(const std::string &path, std::string &error)
{
    // The earlier database goes first, so after a failed Open nothing is open. The new handle
    // becomes the member only once its catalog has been read.
    Close();
    try {
        auto handle = std::make_unique<Handle>();
        handle->path = path;
        if (const int cause = ReadWholeFile(path, handle->bytes)) {
            error = FileErrorText(cause);
            return false;
        }
        // Not even the first page: no database at all.
        if (handle->bytes.size() < 2048) {
            error = Unrecognized(path);
            return false;
        }
        handle->mdb = mdb_open_buffer(handle->bytes.data(), handle->bytes.size(), MDB_NOFLAGS);
        if (!handle->mdb || !mdb_read_catalog(handle->mdb, MDB_TABLE)) {
            error = Unrecognized(path);
            return false;
        }
        // Has to agree with the buffers ReadTable binds, as the library writes up to this many
        // bytes into each.
        mdb_set_bind_size(handle->mdb, kBindSize);
        m_handle = std::move(handle);
        return true;
    } catch (const std::bad_alloc &) {
        error = "Out of memory.";
        return false;
    }
}

std::vector<std::string> JetFile::TableNames() const
{
    std::vector<std::string> names;
    if (!m_handle)
        return names;
    MdbHandle *mdb = m_handle->mdb;
    for (unsigned i = 0; mdb->catalog && i < mdb->catalog->len; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type == MDB_TABLE && mdb_is_user_table(entry))
            names.emplace_back(entry->object_name);
    }
    return names;
}

bool JetFile::ReadTable(const std::string &name, DbTable &table, std::string &error) const
{
    table = {};
    if (!m_handle) {
        error = "The database is not open.";
        return false;
    }
    MdbHandle *mdb = m_handle->mdb;
    MdbCatalogEntry *found = nullptr;
    for (unsigned i = 0; !found && mdb->catalog && i < mdb->catalog->len; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type == MDB_TABLE && EqualNoCase(entry->object_name, name))
            found = entry;
    }
    if (!found) {
        error = "The database has no table '" + name + "'.";
        return false;
    }
    const std::string damaged = "The table '" + name + "' of the database '" + m_handle->path + "' cannot be read.";
    MdbTableDef *definition = mdb_read_table(found);
    if (!definition) {
        error = damaged;
        return false;
    }
    // Frees the definition on each way out from here, an exception included.
    struct TableGuard
    {
        MdbTableDef *definition;
        ~TableGuard() { mdb_free_tabledef(definition); }
    } guard{definition};
    // The arrays below are sized and indexed by num_cols, so a column list of another length would
    // be read past its end.
    if (!mdb_read_columns(definition) || !definition->columns || definition->columns->len != definition->num_cols) {
        error = damaged;
        return false;
    }
    try {
        table.name = found->object_name;
        const unsigned count = definition->num_cols;
        // The library keeps the addresses of these buffers and lengths once bound, so neither
        // vector may be resized while rows are fetched. Each column costs 256 KiB: forty of them
        // take 10 MiB.
        std::vector<std::vector<char>> buffers(count, std::vector<char>(kBindSize + 1));
        std::vector<int> lengths(count, 0);
        std::vector<MdbColumn *> columns(count);
        for (unsigned i = 0; i < count; ++i) {
            columns[i] = static_cast<MdbColumn *>(g_ptr_array_index(definition->columns, i));
            table.columns.push_back({columns[i]->name, KindOf(columns[i]->col_type)});
            // The library numbers columns from 1.
            mdb_bind_column(definition, static_cast<int>(i + 1), buffers[i].data(), &lengths[i]);
        }
        mdb_rewind_table(definition);
        while (mdb_fetch_row(definition)) {
            DbRow &row = table.rows.emplace_back();
            row.reserve(count);
            for (unsigned i = 0; i < count; ++i) {
                const int length = std::min(lengths[i], static_cast<int>(kBindSize));
                // Copied out at once, because the next fetch overwrites the buffers.
                row.push_back(ValueOf(mdb, columns[i], buffers[i].data(), length));
            }
        }
        return true;
    } catch (const std::bad_alloc &) {
        table = {};
        error = "Out of memory.";
        return false;
    }
}

// Tables come in the order of the names, matched without regard to case. A name the database lacks
// is skipped without an error, so the result may be shorter than the list and is to be matched by
// table name, not by position.
bool JetTableLoader::LoadTables(const std::string &path, const std::vector<std::string> &names,
                                std::vector<DbTable> &tables, std::string &error)
{
    tables.clear();
    JetFile file;
    if (!file.Open(path, error))
        return false;
    const std::vector<std::string> present = file.TableNames();
    for (const std::string &name : names) {
        for (const std::string &table : present) {
            if (!EqualNoCase(table, name))
                continue;
            if (!file.ReadTable(table, tables.emplace_back(), error)) {
                // All or nothing: tables read before the failing one are dropped too.
                tables.clear();
                return false;
            }
            break;
        }
    }
    return true;
}

std::string JetDateToIso(double days)
{
    // 1 January 100 and 31 December 9999, the first and the last day the format holds.
    if (!std::isfinite(days) || days <= -657435.0 || days >= 2958466.0)
        return {};
    // The fraction is the time of day counted forward, before the starting day as well: -1.25 is
    // day -1 with 21600 seconds, so 1899-12-29 06:00:00. Rounding down instead would give the
    // wrong day.
    long long whole = static_cast<long long>(std::trunc(days));
    long long seconds = std::llround(std::fabs(days - static_cast<double>(whole)) * 86400.0);
    // Rounding can fill up the day: 1.999999 gives 86400 seconds, which becomes midnight of day 2.
    if (seconds >= 86400) {
        seconds -= 86400;
        ++whole;
    }
    long long year = 0;
    int month = 0, day = 0;
    CivilFromDays(whole - 25569, year, month, day); // 30 December 1899 is day -25569 of 1970
    // The carry above can pass the last day: 2958465.999999 rounds up into year 10000.
    if (year < 100 || year > 9999)
        return {};
    return FormatC("%04lld-%02d-%02d %02lld:%02lld:%02lld", year, month, day, seconds / 3600, seconds / 60 % 60,
                   seconds % 60);
}
