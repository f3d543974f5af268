// The back-office listings run on the user-interface thread: opening the file, listing the
// events and the motos of an event with 5 000 entries must stay well under 200 ms.

#include "backoffice/db/assigndbmode.h"
#include "backoffice/db/backofficedb.h"
#include "backoffice/db/eventlist.h"
#include "platform/mdbfile.h"
#include "tests/support/tempdir.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kEvents = 60;
constexpr int kClasses = 80;
constexpr int kEntries = 5000;      // of the event listed
constexpr int kOtherEntries = 20000; // of the other events

// The four back-office tables of a season: many events, one of them with 5 000 entries in 80
// classes, each class in two motos.
std::vector<DbTable> Season()
{
    DbTable events{"event_data",
                   {{"event_id", DbColumnKind::Integer},
                    {"event_name", DbColumnKind::Text},
                    {"event_date", DbColumnKind::DateTime}},
                   {}};
    for (int e = 1; e <= kEvents; ++e)
        events.rows.push_back({std::int64_t{e}, "Round " + std::to_string(e) + " Speedway",
                               "2023-" + std::to_string(10 + e % 3) + "-" + std::to_string(10 + e % 19) + " 00:00:00"});
    DbTable entries{"event_entries",
                    {{"entry_id", DbColumnKind::Integer},
                     {"event_id", DbColumnKind::Integer},
                     {"class_id", DbColumnKind::Integer}},
                    {}};
    for (int i = 0; i < kEntries + kOtherEntries; ++i)
        entries.rows.push_back({std::int64_t{i}, std::int64_t{i < kEntries ? 1 : 2 + i % (kEvents - 1)},
                                std::int64_t{1 + i % kClasses}});
    DbTable classes{"class", {{"class_id", DbColumnKind::Integer}, {"class_desc", DbColumnKind::Text}}, {}};
    for (int c = 1; c <= kClasses; ++c)
        classes.rows.push_back({std::int64_t{c}, "Class " + std::to_string(c) + " Stock"});
    DbTable motos{"moto_order",
                  {{"moto_nbr", DbColumnKind::Real}, {"class_id", DbColumnKind::Integer}, {"event_id", DbColumnKind::Integer}},
                  {}};
    for (int e = 1; e <= kEvents; ++e)
        for (int c = 1; c <= kClasses; ++c) {
            motos.rows.push_back({double(1 + c % 12), std::int64_t{c}, std::int64_t{e}});
            motos.rows.push_back({double(13 + c % 12), std::int64_t{c}, std::int64_t{e}});
        }
    return {events, entries, classes, motos};
}

// The tables handed over as a file reader hands them: copied out for every load.
class SeasonLoader : public DbTableLoader
{
public:
    bool LoadTables(const std::string &, const std::vector<std::string> &, std::vector<DbTable> &tables,
                    std::string &) override
    {
        static const std::vector<DbTable> season = Season();
        tables = season;
        return true;
    }
};

void BackOfficeOpenAndList(benchmark::State &state)
{
    TempDir dir;
    const std::string path = dir.File("season.mdb");
    WriteFileBytes(path, "season");
    std::size_t motos = 0;
    for (auto _ : state) {
        CBackOfficeDb db(std::make_unique<SeasonLoader>());
        if (!db.Open(path))
            state.SkipWithError("the database did not open");
        std::vector<EventRecord> events;
        FillEventList(db, events);
        db.SetEventId(1);
        motos = ListEventMotos(db).size();
        benchmark::DoNotOptimize(events.data());
    }
    state.counters["motos"] = static_cast<double>(motos);
}
BENCHMARK(BackOfficeOpenAndList)->Unit(benchmark::kMillisecond);

// The moto list alone, as the Assign page rebuilds it every two seconds in database mode.
void BackOfficeMotoList(benchmark::State &state)
{
    TempDir dir;
    const std::string path = dir.File("season.mdb");
    WriteFileBytes(path, "season");
    CBackOfficeDb db(std::make_unique<SeasonLoader>());
    db.Open(path);
    db.SetEventId(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(ListEventMotos(db));
}
BENCHMARK(BackOfficeMotoList)->Unit(benchmark::kMillisecond);

// Reading a real Jet file: every table. The 3 MB Jet 3 file of the shared test data (36 000
// values, against the 10 000 or so that the entries of a season hold) where it exists; the small
// Debian sample that every build has.
void JetFileReadEveryTable(benchmark::State &state, const std::string &source)
{
    TempDir dir;
    const std::string path = dir.File("sample.mdb");
    const std::string bytes = ReadFileBytes(source);
    if (bytes.empty()) {
        state.SkipWithError((source + " is missing").c_str());
        return;
    }
    WriteFileBytes(path, bytes);
    std::size_t rows = 0;
    for (auto _ : state) {
        JetFile file;
        std::string error;
        if (!file.Open(path, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        rows = 0;
        for (const std::string &name : file.TableNames()) {
            DbTable table;
            file.ReadTable(name, table, error);
            rows += table.rows.size();
        }
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK_CAPTURE(JetFileReadEveryTable, shared_jet3, std::string(TAVRICK_TESTDATA "/mdb/nwind.mdb"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(JetFileReadEveryTable, debian_jet4, std::string(TAVRICK_DEBIAN_SAMPLES "/Monitor.mdb"))
    ->Unit(benchmark::kMillisecond);

} // namespace
