// The back-office listings on fixture tables fed through the loader the Jet file reader
// implements, and the database's answer to files it cannot use.

#include "backoffice/db/assigndbmode.h"
#include "backoffice/db/backofficedb.h"
#include "backoffice/db/eventlist.h"
#include "engine/options.h"
#include "engine/settingsstore.h"
#include "platform/fileerrors.h"
#include "platform/files.h"
#include "platform/mdbfile.h"
#include "tests/backoffice/db/backofficetables.h"
#include "tests/backoffice/db/jetsamples.h"
#include "tests/support/messageboxrecorder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <random>

namespace {

using Texts = std::vector<std::string>;

// Runs the back-office listings against hand-written tables instead of a real database. A test
// registers tables under a path with AddFile and opens that path; the loader hands those tables
// over, reads other paths as Jet files and counts its calls. Message boxes are recorded rather
// than shown, so each test can compare both the rows listed and what the operator is told.
// Settings go to a temporary directory, and the global database path is put back afterwards.
class BackOfficeDbTest : public ::testing::Test
{
protected:
    // The loader keeps references to m_files and m_loads, so both must stay declared before m_db:
    // they then outlive it.
    BackOfficeDbTest() : m_db(std::make_unique<FixtureLoader>(m_files, m_loads)) {}

    void SetUp() override
    {
        m_settings = std::make_unique<CSettingsStore>(m_samples.Dir().File("tavrick.QSX"));
        SetSettingsStore(m_settings.get());
        m_savedPath = g_BackOfficeDbPath;
    }
    void TearDown() override
    {
        g_BackOfficeDbPath = m_savedPath;
        // Unhooked before m_settings is destroyed, or the global store pointer would dangle.
        SetSettingsStore(nullptr);
    }

    // Puts a real file on disk because the loader reports a registered path as missing when no
    // file is there. The bytes hold no tables; those are looked up by the exact path returned
    // here.
    std::string AddFile(const std::string &name, std::vector<DbTable> tables)
    {
        const std::string path = m_samples.Dir().File(name);
        WriteFileBytes(path, "fixture " + name);
        m_files[path] = std::move(tables);
        return path;
    }

    std::vector<EventRecord> Events()
    {
        std::vector<EventRecord> events;
        FillEventList(m_db, events);
        return events;
    }

    Texts EventNames()
    {
        Texts names;
        for (const EventRecord &event : Events())
            names.push_back(event.name);
        return names;
    }

    JetSamples m_samples;
    std::map<std::string, std::vector<DbTable>> m_files;
    // Raised on entry to LoadTables, so loads that fail count too.
    int m_loads = 0;
    CBackOfficeDb m_db;
    MessageBoxRecorder m_boxes;
    std::unique_ptr<CSettingsStore> m_settings;
    std::string m_savedPath;
};

TEST_F(BackOfficeDbTest, EventsComeInDateOrderWithTheirDatesAsMonthDayYear)
{
    ASSERT_TRUE(m_db.Open(AddFile("meeting.mdb", Meeting())));
    const std::vector<EventRecord> events = Events();
    ASSERT_EQ(events.size(), 4u);
    // The order is by date, not id, with the undated event first. The time of day is dropped:
    // 2022-12-03 09:30:00 becomes 12/03/22.
    const struct
    {
        std::int32_t id;
        const char *name;
        const char *date;
    } expected[] = {{4, "", ""}, // an event without name or date
                    {2, "Winter Cup", "12/03/22"},
                    {1, "Spring Nationals", "04/15/23"},
                    {3, "Summer \xd6pen", "07/01/23"}}; // Latin-1, as the engine keeps texts
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].eventId, expected[i].id);
        EXPECT_EQ(events[i].name, expected[i].name);
        EXPECT_EQ(events[i].dateText, expected[i].date);
    }
    EXPECT_TRUE(m_boxes.Texts().empty());

    // Without rows the list is empty.
    ASSERT_TRUE(m_db.Open(AddFile("empty.mdb", {EventData({}), Entries({}), Classes({}), Motos({})})));
    EXPECT_TRUE(Events().empty());
}

TEST_F(BackOfficeDbTest, ClassesOfTheChosenEventComeByMotoAndDescription)
{
    ASSERT_TRUE(m_db.Open(AddFile("meeting.mdb", Meeting())));
    std::string description, classId;
    std::int32_t moto = 0;
    EXPECT_FALSE(m_db.GetNextEventClass(description, classId, moto, true)) << "no event chosen yet";
    EXPECT_TRUE(ListEventMotos(m_db).empty());

    ASSERT_TRUE(m_db.SetEventId(1));
    // Passing true starts the listing and tells whether it has rows, without using one up: the
    // loop below still gets the first row, Vintage.
    ASSERT_TRUE(m_db.GetNextEventClass(description, classId, moto, true));
    std::vector<std::tuple<std::string, std::string, std::int32_t>> rows;
    while (m_db.GetNextEventClass(description, classId, moto, false))
        rows.emplace_back(description, classId, moto);
    // Class 10 has two entries in event 1 but is listed by moto, once under 1 and once under 3;
    // its moto 7 belongs to event 2 and stays out. Class 15 has a moto in event 1 but no entry, so
    // it is left out as well.
    const decltype(rows) expected = {
        {"Vintage", "13", kNoMoto}, // no moto row: listed once, before every moto
        {"apex", "16", 1},          // descriptions compare without case
        {"Junior", "11", 1},
        {"Senior", "10", 1},
        {"Mini", "14", 2},          // stored as 2.9
        {"Open", "12", 3},
        {"Senior", "10", 3},
    };
    EXPECT_EQ(rows, expected);
    EXPECT_FALSE(m_db.GetNextEventClass(description, classId, moto, false));

    // Classes of one moto share a line after its number, which relies on the rows arriving sorted
    // by moto. Vintage has no moto and so no number.
    EXPECT_EQ(ListEventMotos(m_db), (Texts{"Vintage", "1,apex,Junior,Senior", "2,Mini", "3,Open,Senior"}));

    // A first moto numbered -1 starts an entry of its own, as any other.
    ASSERT_TRUE(m_db.SetEventId(2));
    EXPECT_EQ(ListEventMotos(m_db), (Texts{"-1,Junior", "7,Senior"}));

    // An event without entries, and one the file does not have, list nothing.
    for (const std::int32_t id : {3, 99}) {
        // The id is taken without a check against the file: even 99 is accepted, and only the
        // listing comes out empty.
        ASSERT_TRUE(m_db.SetEventId(id));
        EXPECT_FALSE(m_db.GetNextEventClass(description, classId, moto, true));
        EXPECT_FALSE(m_db.GetNextEventClass(description, classId, moto, false));
        EXPECT_TRUE(ListEventMotos(m_db).empty());
    }
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(BackOfficeDbTest, TheChosenEventIsKeptWhenAnotherFileIsOpened)
{
    ASSERT_TRUE(m_db.Open(AddFile("meeting.mdb", Meeting())));
    std::vector<EventRecord> events = Events();
    std::string name;
    EXPECT_FALSE(OpenListedEvent(m_db, events, -1, name));
    EXPECT_EQ(m_boxes.Texts(), Texts{"Please select an Event to open or create a new one"});
    EXPECT_EQ(m_db.EventId(), 0);
    // The index counts in the date-ordered list, where position 2 holds event 1.
    ASSERT_TRUE(OpenListedEvent(m_db, events, 2, name));
    EXPECT_EQ(name, "Spring Nationals");
    EXPECT_EQ(m_db.EventId(), 1);

    // This file has an event 1 too, under another name, so the kept id now lists that event's
    // classes.
    ASSERT_TRUE(m_db.Open(AddFile("other.mdb", {EventData({{std::int64_t{1}, Text("Elsewhere"), DbValue{}, DbValue{}}}),
                                                Entries({{1, 5}}), Classes({{5, "Karts"}}), Motos({{4, 5, 1}})})));
    EXPECT_EQ(m_db.EventId(), 1);
    EXPECT_EQ(ListEventMotos(m_db), Texts{"4,Karts"});
}

// A listing started again reads the file again when it changed, so rows added since show.
TEST_F(BackOfficeDbTest, ListingsStartedAgainShowWhatTheFileHoldsNow)
{
    const std::string path = AddFile("meeting.mdb", Meeting());
    ASSERT_TRUE(m_db.Open(path));
    ASSERT_TRUE(m_db.SetEventId(1));
    ASSERT_EQ(EventNames().size(), 4u);
    ASSERT_EQ(ListEventMotos(m_db).size(), 4u);
    // Opening and both listings share a single load.
    EXPECT_EQ(m_loads, 1) << "an unchanged file is not read again";

    // The same vector the loader copies from, so rows added here appear at its next load; index 0
    // is the events table, 1 the entries.
    std::vector<DbTable> &tables = m_files[path];
    tables[0].rows.push_back({std::int64_t{5}, Text("Fall Classic"), Text("2023-10-01 00:00:00"), DbValue{}});
    // Class 15 already has moto 5 in event 1; this entry is what brings "5,Unused" into the
    // listing.
    tables[1].rows.push_back({std::int64_t{99}, std::int64_t{1}, std::int64_t{15}});
    // Changing the tables alone goes unnoticed; the file itself has to differ before it is loaded
    // again.
    WriteFileBytes(path, "fixture meeting.mdb, changed");
    EXPECT_EQ(EventNames().back(), "Fall Classic");
    EXPECT_EQ(ListEventMotos(m_db), (Texts{"Vintage", "1,apex,Junior,Senior", "2,Mini", "3,Open,Senior", "5,Unused"}));
    // Two listings after the change cost one further load, not two.
    EXPECT_EQ(m_loads, 2);

    // A file gone since: the operator is told, and the rows read before stay listed.
    std::remove(path.c_str());
    EXPECT_EQ(EventNames().size(), 5u);
    EXPECT_EQ(m_boxes.Texts(), Texts{"The file could not be located."});
    EXPECT_TRUE(m_db.IsOpen());
}

// Files that cannot be used: a clear message, and the database open before stays open.
TEST_F(BackOfficeDbTest, AFileThatCannotBeUsedLeavesThePreviousDatabaseOpen)
{
    const std::string meeting = AddFile("meeting.mdb", Meeting());
    ASSERT_TRUE(m_db.Open(meeting));
    ASSERT_TRUE(m_db.SetEventId(1));
    const TempDir &dir = m_samples.Dir();
    // A fixed seed gives the same noise on each run.
    std::mt19937 random(7);
    std::string noise(20000, '\0');
    for (char &c : noise)
        c = static_cast<char>(random());
    WriteFileBytes(dir.File("noise.mdb"), noise);
    WriteFileBytes(dir.File("empty.mdb"), "");

    // The buttons are those of the first box. An unreadable format offers Cancel, while a missing
    // file or a missing table offers just OK.
    const struct
    {
        std::string path;
        Texts boxes;
        MessageBoxButtons buttons;
    } cases[] = {
        {dir.File("noise.mdb"), {"Unrecognized database format '" + dir.File("noise.mdb") + "'.", "Unable to Open Database"}, MB_OKCANCEL},
        {dir.File("empty.mdb"), {"Unrecognized database format '" + dir.File("empty.mdb") + "'.", "Unable to Open Database"}, MB_OKCANCEL},
        {dir.File("missing.mdb"), {"Unable to Open Database"}, MB_OK},
        // Real Jet files, but no back-office database.
        {m_samples.Debian(), {"no such table: event_data", "Unable to Open Database"}, MB_OK},
        {m_samples.Jet3(), {"no such table: event_data", "Unable to Open Database"}, MB_OK},
        {m_samples.Jet4(), {"no such table: event_data", "Unable to Open Database"}, MB_OK},
    };
    ASSERT_TRUE(m_samples.DebianPresent()) << JetSamples::DebianSource() << " is missing";
    for (const auto &c : cases) {
        if ((c.path == m_samples.Jet3() || c.path == m_samples.Jet4()) && !m_samples.SharedPresent())
            continue; // the shared samples are further cases where they exist
        SCOPED_TRACE(c.path);
        MessageBoxRecorder boxes;
        EXPECT_FALSE(ChooseBackOfficeFile(m_db, c.path));
        EXPECT_EQ(boxes.Texts(), c.boxes);
        EXPECT_EQ(boxes.Boxes().front().buttons, c.buttons);
        // The choice is remembered in the global and in the settings although opening failed, so
        // from here the stored path and the open database differ.
        EXPECT_EQ(g_BackOfficeDbPath, c.path);
        EXPECT_EQ(ReadSettingString(kSettingsRoot, "Miscl", "DorvoDBPath", ""), c.path);

        EXPECT_TRUE(m_db.IsOpen());
        EXPECT_EQ(m_db.Path(), meeting);
        EXPECT_EQ(EventNames().size(), 4u);
        EXPECT_EQ(ListEventMotos(m_db).size(), 4u);
        EXPECT_TRUE(boxes.Texts() == c.boxes) << "no further message";
    }
    EXPECT_FALSE(m_db.Open(""));

    // With nothing open before, nothing is listed and nothing is said.
    CBackOfficeDb fresh;
    MessageBoxRecorder boxes;
    // Open itself shows no box for a missing file, as the empty recorder confirms at the end.
    EXPECT_FALSE(fresh.Open(dir.File("missing.mdb")));
    EXPECT_FALSE(fresh.IsOpen());
    EXPECT_TRUE(fresh.SetEventId(1));
    FillEventList(fresh, g_Events);
    EXPECT_TRUE(g_Events.empty());
    EXPECT_TRUE(ListEventMotos(fresh).empty());
    EXPECT_TRUE(boxes.Texts().empty());
}

// Tables whose columns are not those the statements name: the description, and an end.
TEST_F(BackOfficeDbTest, ADatabaseErrorEndsTheListing)
{
    DbTable events{"event_data", {{"event_id", DbColumnKind::Integer}, {"event_date", DbColumnKind::DateTime}},
                   {{std::int64_t{1}, Text("2023-01-01 00:00:00")}}};
    // Opening succeeds without the event_name column or the class table; each lack comes to light
    // when a listing needs it.
    ASSERT_TRUE(m_db.Open(AddFile("odd.mdb", {events, Entries({{1, 1}})})));
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(m_boxes.Texts(), Texts{"The listing has no field named event_name."});

    ASSERT_TRUE(m_db.SetEventId(1));
    EXPECT_TRUE(ListEventMotos(m_db).empty());
    EXPECT_EQ(m_boxes.Texts().back(), "no such table: class");
}

} // namespace
