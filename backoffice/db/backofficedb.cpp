/*
 * Lists the events and classes of a back-office database file. A loader reads the needed tables
 * into a SqliteDb, and the statements run against that copy rather than the file. Open comes
 * first; then each listing starts with a call that has first set, which loads the file again if
 * its stamp changed, and continues with calls that return one row each until false. The class
 * listing also needs SetEventId. The open record sets hold the position between calls.
 */
#include "backoffice/db/backofficedb.h"

#include "platform/cformat.h"
#include "platform/mdbfile.h"
#include "platform/messagebox.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <initializer_list>

CBackOfficeDb g_BackOfficeDb;

namespace {

// The tables that the statements below read.
const std::vector<std::string> kTables = {"event_data", "event_entries", "class", "moto_order"};

constexpr const char *kIndexes[] = {
    "CREATE INDEX entries_by_event ON event_entries (event_id, class_id)",
    "CREATE INDEX classes_by_id ON class (class_id)",
    "CREATE INDEX motos_by_class ON moto_order (event_id, class_id)",
};

constexpr const char *kEventStatement = "SELECT * FROM event_data ORDER BY event_date";

// The grouping folds the many entries of one class into one row per moto. The left join keeps
// classes that run in no moto; their moto_nbr is null, which MotoNumber turns into kNoMoto, and
// SQLite sorts nulls first. The alias da_class_id tells the entry's class from the class_id of
// moto_order, which is null in such rows.
constexpr const char *kClassStatement =
    "SELECT event_entries.class_id as da_class_id, class.class_desc, moto_order.moto_nbr, moto_order.class_id, "
    "moto_order.event_id FROM (event_entries INNER JOIN class ON event_entries.class_id = class.class_id) LEFT "
    "JOIN moto_order ON (event_entries.class_id = moto_order.class_id) AND (event_entries.event_id = "
    "moto_order.event_id) WHERE event_entries.event_id=%i GROUP BY event_entries.class_id, class.class_desc, "
    "moto_order.moto_nbr, moto_order.class_id, moto_order.event_id ORDER by moto_nbr ASC, class_desc ASC";

void ShowDatabaseError(const std::string &description, MessageBoxButtons buttons = MB_OK)
{
    ShowMessageBox(description, "Tavrick", buttons, MB_ICONERROR);
}

// The named fields of the current row; a missing one is a database error, shown.
bool ReadFields(const CDbRecordSet &rows, std::initializer_list<std::string_view> names, DbRow &fields)
{
    std::string error;
    fields.clear();
    // Each pass appends one value and has it filled in place, so the fields stand in the order of
    // the names and callers can read them by index.
    for (const std::string_view name : names)
        if (!rows.Field(name, fields.emplace_back(), error)) {
            ShowDatabaseError(error);
            return false;
        }
    return true;
}

// Numbers beyond 32 bits are held at the nearest limit instead of wrapping: 5000000000 becomes
// 2147483647.
std::int32_t ToInt32(std::int64_t number)
{
    constexpr std::int64_t kLeast = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t kMost = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(number, kLeast, kMost));
}

// A moto number cut toward zero; null, or what is no number, is no moto.
std::int32_t MotoNumber(const DbValue &value)
{
    double number = 0;
    if (const auto *whole = std::get_if<std::int64_t>(&value)) {
        number = static_cast<double>(*whole);
    } else if (const auto *real = std::get_if<double>(&value)) {
        number = *real;
    } else if (const auto *text = std::get_if<std::string>(&value)) {
        std::size_t used = 0;
        number = ParseDoubleC(*text, &used);
        // No character was consumed, so the text does not start with a number; the zero it would
        // otherwise yield could pass for a real moto.
        if (used == 0)
            return kNoMoto;
    } else {
        return kNoMoto;
    }
    if (std::isnan(number))
        return kNoMoto;
    // The lower bound keeps a number that was really read from ever equalling kNoMoto, which
    // callers take to mean no moto.
    return std::max(ToInt32(DbWholeNumber(number)), kNoMoto + 1);
}

// "%m/%d/%y" of an ISO date; a text that is no date as it is.
std::string EventDateText(const DbValue &value)
{
    const std::string text = DbLatin1Text(value);
    std::tm time{};
    if (!ParseTimeC(text, "%Y-%m-%d", time))
        return text;
    return FormatTimeC("%m/%d/%y", time);
}

} // namespace

// A caller may supply its own loader; with a null one the JetTableLoader is used.
CBackOfficeDb::CBackOfficeDb(std::unique_ptr<DbTableLoader> loader) : m_loader(std::move(loader))
{
    if (!m_loader)
        m_loader = std::make_unique<JetTableLoader>();
}

CBackOfficeDb::~CBackOfficeDb() = default;

// The new database is built in a local and handed over only when every table is loaded. On failure
// the caller's database stays as it was, which ReloadIfChanged relies on.
bool CBackOfficeDb::Load(std::unique_ptr<SqliteDb> &database, const std::string &path, std::string &error)
{
    std::vector<DbTable> tables;
    if (!m_loader->LoadTables(path, kTables, tables, error))
        return false;
    auto loaded = std::make_unique<SqliteDb>();
    if (!loaded->Open(error))
        return false;
    for (const DbTable &table : tables)
        if (!loaded->LoadTable(table, error))
            return false;
    // The columns the class statement joins on, so that it need not build them for every
    // listing; a file without them fails in the statement, which says so.
    DbResult ignored;
    std::string missing;
    for (const char *index : kIndexes)
        loaded->Query(index, ignored, missing);
    database = std::move(loaded);
    return true;
}

bool CBackOfficeDb::OpenMdb(std::unique_ptr<SqliteDb> &database, const std::string &path)
{
    // These two cases return false without a box from here, while a file that fails to load shows
    // its error.
    if (path.empty() || !FileExists(path))
        return false;
    std::string error;
    if (!Load(database, path, error)) {
        ShowDatabaseError(error, MB_OKCANCEL);
        return false;
    }
    return true;
}

// Everything is prepared in locals and the members change only after the last step that can fail,
// so a failed call leaves the former file, its rows and its path in use.
bool CBackOfficeDb::Open(const std::string &path)
{
    if (path.empty())
        return false;
    // The stamp is taken before the file is read, so that a change made while it is read
    // shows at the next listing.
    FileStamp stamp;
    GetFileStamp(path, stamp);
    std::unique_ptr<SqliteDb> database;
    if (!OpenMdb(database, path))
        return false;
    auto events = std::make_unique<CDbRecordSet>();
    std::string error;
    if (!events->Open(*database, kEventStatement, error)) {
        ShowDatabaseError(error);
        return false;
    }
    // The class rows belong to the former file, so they go; the next class listing must begin with
    // first set. Both record sets are replaced before the database they were read from.
    m_classesRs.reset();
    m_eventsRs = std::move(events);
    m_mainDb = std::move(database);
    m_path = path;
    m_stamp = stamp;
    return true;
}

void CBackOfficeDb::ReloadIfChanged()
{
    FileStamp stamp;
    // A stamp that cannot be read counts as a change, so that Load runs and reports what is wrong
    // with the file.
    if (GetFileStamp(m_path, stamp) && stamp == m_stamp)
        return;
    std::string error;
    if (!Load(m_mainDb, m_path, error)) {
        // The rows read before stay listed; the next listing tries the file again.
        ShowDatabaseError(error);
        return;
    }
    // Taken before the load and stored after it succeeded, so a file changed during the read is
    // loaded again next time.
    m_stamp = stamp;
}

bool CBackOfficeDb::GetNextEvent(std::string &name, std::string &dateText, std::int32_t &id, bool first)
{
    if (!m_eventsRs)
        return false;
    std::string error;
    // This call only restarts the listing: it fills none of the outputs and returns false, and the
    // rows come from the calls that follow.
    if (first) {
        ReloadIfChanged();
        if (!m_eventsRs->Open(*m_mainDb, kEventStatement, error))
            ShowDatabaseError(error);
        return false;
    }
    if (m_eventsRs->IsEOF())
        return false;
    DbRow fields;
    // On a missing field the outputs and the position in the list stay unchanged.
    if (!ReadFields(*m_eventsRs, {"event_id", "event_name", "event_date"}, fields))
        return false;
    id = ToInt32(DbWholeNumber(fields[0]));
    name = DbLatin1Text(fields[1]);
    dateText = EventDateText(fields[2]);
    m_eventsRs->MoveNext();
    return true;
}

bool CBackOfficeDb::SetEventId(std::int32_t id)
{
    // Zero stands for no event, which GetNextEventClass tests. Class rows already open still
    // belong to the former event until a call with first set.
    m_eventId = id;
    return true;
}

bool CBackOfficeDb::GetNextEventClass(std::string &classDesc, std::string &classIdText, std::int32_t &motoNumber,
                                      bool first)
{
    if (m_eventId == 0 || !m_mainDb)
        return false;
    std::string error;
    if (first) {
        // Dropped before the reload, which may replace the database they were read from. If the
        // statement then fails, no old rows remain to be listed.
        m_classesRs.reset();
        ReloadIfChanged();
        auto classes = std::make_unique<CDbRecordSet>();
        if (!classes->Open(*m_mainDb, FormatC(kClassStatement, static_cast<int>(m_eventId)), error)) {
            ShowDatabaseError(error);
            return false;
        }
        m_classesRs = std::move(classes);
        // Tells whether there are rows without consuming one, so the next call still gets the
        // first row.
        return !m_classesRs->IsEmpty();
    }
    if (!m_classesRs || m_classesRs->IsEOF())
        return false;
    DbRow fields;
    if (!ReadFields(*m_classesRs, {"da_class_id", "class_desc", "moto_nbr"}, fields))
        return false;
    classIdText = FormatC("%i", static_cast<int>(ToInt32(DbWholeNumber(fields[0]))));
    classDesc = DbLatin1Text(fields[1]);
    motoNumber = MotoNumber(fields[2]);
    m_classesRs->MoveNext();
    return true;
}
