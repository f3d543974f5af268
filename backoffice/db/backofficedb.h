#pragma once

#include "backoffice/db/recordset.h"
#include "platform/dbtable.h"
#include "platform/files.h"
#include "platform/sqlitedb.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

// The moto number of a class that runs in no moto of the event: no moto number read from the
// database is ever given this value.
inline constexpr std::int32_t kNoMoto = std::numeric_limits<std::int32_t>::min();

// The back-office database: a Jet file kept by a separate back-office program, of which the
// events are listed and, for the event the operator chose, the classes with the motos they run
// in. The file is only read: its tables are copied into an in-memory SQLite database and the
// statements run there. A listing started again reads the file again when it changed, so rows
// added since it was opened show.
//
// Failures go to the operator as message boxes with the database's description; none ends
// the program, and a file that cannot be used leaves the database open before as it was.
// Used on the user-interface thread only.
class CBackOfficeDb
{
public:
    // The tables come from 'loader'; without one, from the Jet file.
    explicit CBackOfficeDb(std::unique_ptr<DbTableLoader> loader = nullptr);
    virtual ~CBackOfficeDb();
    CBackOfficeDb(const CBackOfficeDb &) = delete;
    CBackOfficeDb &operator=(const CBackOfficeDb &) = delete;

    // True when the file is open and its event list is ready. A path that is empty or names no
    // file gives false without a message of its own.
    bool Open(const std::string &path);

    // The event list, in ascending event date: a call with 'first' true starts it again (its
    // result, false, means nothing); each call with 'first' false then delivers the next event
    // (the date as "%m/%d/%y") until it gives false.
    bool GetNextEvent(std::string &name, std::string &dateText, std::int32_t &id, bool first);

    // The event whose classes are listed; 0 for none. It is kept when another file is opened.
    bool SetEventId(std::int32_t id);
    std::int32_t EventId() const { return m_eventId; }

    // The classes of the chosen event with the motos they run in, by ascending moto number and
    // class description: a call with 'first' true makes the listing and is true when it has a
    // row; each call with 'first' false delivers the next row until it gives false. A class
    // without a moto gets kNoMoto.
    bool GetNextEventClass(std::string &classDesc, std::string &classIdText, std::int32_t &motoNumber,
                           bool first);

    bool IsOpen() const { return m_mainDb != nullptr; }
    const std::string &Path() const { return m_path; }

private:
    bool OpenMdb(std::unique_ptr<SqliteDb> &database, const std::string &path);
    bool Load(std::unique_ptr<SqliteDb> &database, const std::string &path, std::string &error);
    void ReloadIfChanged();

    std::unique_ptr<DbTableLoader> m_loader;
    std::unique_ptr<SqliteDb> m_mainDb;
    std::unique_ptr<CDbRecordSet> m_eventsRs;
    std::unique_ptr<CDbRecordSet> m_classesRs;
    std::int32_t m_eventId = 0;
    std::string m_path;
    FileStamp m_stamp;
};

// The one back-office database of the process.
extern CBackOfficeDb g_BackOfficeDb;
