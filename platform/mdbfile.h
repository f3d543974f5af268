#pragma once

#include "platform/dbtable.h"

#include <memory>
#include <string>
#include <vector>

// A Jet database file (.mdb), read with mdbtools' libmdb. The file is read whole into memory
// when it is opened and never written: a back-office program may keep working on it, and it
// is not this program's to change. Every failure of the library comes back as false with a
// description for the operator; a damaged file never ends the program.
//
// Values as they are copied out: whole numbers and yes/no as integers; single, double,
// currency and decimal numbers as reals; dates as ISO text (null when outside the dates the
// format can hold); texts and memos as UTF-8; fixed binary columns as their bytes. Embedded
// objects (pictures, documents) are left null: nothing here reads them. As with the
// library's own tools, an empty text reads as null.
class JetFile
{
public:
    JetFile();
    ~JetFile();
    JetFile(const JetFile &) = delete;
    JetFile &operator=(const JetFile &) = delete;

    // Opens the file (a file open before is closed first).
    bool Open(const std::string &path, std::string &error);
    void Close();
    bool IsOpen() const;

    // The names of the file's own tables (not the engine's system tables), in catalog order.
    std::vector<std::string> TableNames() const;

    // Reads the whole table named so, without regard to letter case.
    bool ReadTable(const std::string &name, DbTable &table, std::string &error) const;

private:
    struct Handle;
    std::unique_ptr<Handle> m_handle;
};

// Reads the tables asked for from a Jet file.
class JetTableLoader : public DbTableLoader
{
public:
    bool LoadTables(const std::string &path, const std::vector<std::string> &names,
                    std::vector<DbTable> &tables, std::string &error) override;
};

// A Jet date value (days since 30 December 1899; the fraction is the time of day, forward from
// the day even before that date) as "YYYY-MM-DD HH:MM:SS", to the nearest second; empty
// outside the years 100 to 9999.
std::string JetDateToIso(double days);
