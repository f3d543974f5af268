#pragma once

#include "platform/dbtable.h"
#include "platform/fileerrors.h"
#include "platform/files.h"
#include "platform/mdbfile.h"

#include <cerrno>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

// Back-office tables written by hand, fed to the database through the loader interface the Jet
// file reader implements.

inline DbValue Text(const char *text)
{
    return text ? DbValue(std::string(text)) : DbValue{};
}

inline DbTable EventData(std::vector<DbRow> rows)
{
    return {"event_data",
            {{"event_id", DbColumnKind::Integer},
             {"event_name", DbColumnKind::Text},
             {"event_date", DbColumnKind::DateTime},
             {"event_place", DbColumnKind::Text}},
            std::move(rows)};
}

inline DbTable Entries(std::vector<std::pair<int, int>> eventAndClass)
{
    DbTable table{"EVENT_ENTRIES",
                  {{"entry_id", DbColumnKind::Integer},
                   {"event_id", DbColumnKind::Integer},
                   {"class_id", DbColumnKind::Integer}},
                  {}};
    std::int64_t id = 1;
    for (const auto &[event, cls] : eventAndClass)
        table.rows.push_back({id++, std::int64_t{event}, std::int64_t{cls}});
    return table;
}

inline DbTable Classes(std::vector<std::pair<int, const char *>> classes)
{
    DbTable table{"class", {{"class_id", DbColumnKind::Integer}, {"class_desc", DbColumnKind::Text}}, {}};
    for (const auto &[id, description] : classes)
        table.rows.push_back({std::int64_t{id}, Text(description)});
    return table;
}

// Moto number (a real), class, event.
inline DbTable Motos(std::vector<std::tuple<double, int, int>> motos)
{
    DbTable table{"moto_order",
                  {{"moto_nbr", DbColumnKind::Real}, {"class_id", DbColumnKind::Integer}, {"event_id", DbColumnKind::Integer}},
                  {}};
    for (const auto &[moto, cls, event] : motos)
        table.rows.push_back({moto, std::int64_t{cls}, std::int64_t{event}});
    return table;
}

// A back-office database with four events, of which event 1 has entries in six classes.
inline std::vector<DbTable> Meeting()
{
    return {
        EventData({{std::int64_t{1}, Text("Spring Nationals"), Text("2023-04-15 00:00:00"), Text("North")},
                   {std::int64_t{2}, Text("Winter Cup"), Text("2022-12-03 09:30:00"), DbValue{}},
                   {std::int64_t{3}, Text("Summer \xc3\x96pen"), Text("2023-07-01 00:00:00"), DbValue{}},
                   {std::int64_t{4}, DbValue{}, DbValue{}, DbValue{}}}),
        Entries({{1, 10}, {1, 10}, {1, 11}, {1, 16}, {1, 12}, {1, 13}, {1, 13}, {1, 14}, {2, 10}, {2, 11}}),
        Classes({{10, "Senior"}, {11, "Junior"}, {12, "Open"}, {13, "Vintage"}, {14, "Mini"}, {15, "Unused"},
                 {16, "apex"}}),
        // Event 2 runs its classes in other motos; moto -1 is a number like any other.
        Motos({{1, 11, 1}, {1, 10, 1}, {1, 16, 1}, {3, 12, 1}, {3, 10, 1}, {2.9, 14, 1}, {7, 10, 2}, {-1, 11, 2},
               {5, 15, 1}}),
    };
}

// Fixture tables by file path; the files themselves exist, so that the database finds them.
class FixtureLoader : public DbTableLoader
{
public:
    explicit FixtureLoader(std::map<std::string, std::vector<DbTable>> &files, int &loads) : m_files(files), m_loads(loads) {}

    bool LoadTables(const std::string &path, const std::vector<std::string> &names, std::vector<DbTable> &tables,
                    std::string &error) override
    {
        ++m_loads;
        const auto file = m_files.find(path);
        if (file != m_files.end() && !FileExists(path)) {
            error = FileErrorText(ENOENT);
            return false;
        }
        if (file == m_files.end())
            return m_jet.LoadTables(path, names, tables, error); // anything else is read as a Jet file
        tables.clear();
        for (const std::string &name : names)
            for (const DbTable &table : file->second)
                if (EqualNoCase(table.name, name))
                    tables.push_back(table);
        return true;
    }

private:
    std::map<std::string, std::vector<DbTable>> &m_files;
    int &m_loads;
    JetTableLoader m_jet;
};
