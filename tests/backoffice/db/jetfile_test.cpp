// The Jet file reader on real files that this project did not write, checked against what
// mdbtools' own programs print of them.

#include "platform/mdbfile.h"
#include "tests/backoffice/db/jetsamples.h"
#include "tests/support/germanlocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <random>
#include <sys/stat.h>

namespace {

// Reads sample databases through JetFile and holds the result against the output of mdb-tables,
// mdb-schema and mdb-export, which RunProgram captures and Lines, SchemaKinds and ParseCsv take
// apart. Each test gets its own JetSamples from the fixture, so what one test does to the copies
// reaches no other. Tests on JetFileTest need the Debian sample and fail without it, while those
// on SharedJetFileTest are skipped when the shared files are absent. CompareWithMdbExport also
// counts what it met, so that a comparison over nothing cannot pass. The last tests go on to
// damaged input, where mostly survival and the error text matter.
constexpr const char *kIsoFormat = "%Y-%m-%d %H:%M:%S";

// Splits at line feeds and drops them. An empty line in the middle is kept, but a closing line
// feed adds no empty entry: "a\nb\n" and "a\nb" both give two lines.
std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::string line;
    for (const char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

// The kinds of the columns of every table as mdb-schema declares them.
std::map<std::string, std::vector<DbColumn>> SchemaKinds(const std::string &file)
{
    // Names are matched as prefixes of the declared type, so a length or precision printed after
    // the name does not matter. The kinds are coarser than the Jet types: four of them are read as
    // Integer, four as Real.
    static const std::vector<std::pair<std::string, DbColumnKind>> kTypes = {
        {"Long Integer", DbColumnKind::Integer}, {"Integer", DbColumnKind::Integer},
        {"Byte", DbColumnKind::Integer},         {"Boolean", DbColumnKind::Integer},
        {"Currency", DbColumnKind::Real},        {"Single", DbColumnKind::Real},
        {"Double", DbColumnKind::Real},          {"Numeric", DbColumnKind::Real},
        {"DateTime", DbColumnKind::DateTime},    {"Text", DbColumnKind::Text},
        {"Memo/Hyperlink", DbColumnKind::Text},  {"Replication ID", DbColumnKind::Text},
        {"OLE", DbColumnKind::Blob},             {"Binary", DbColumnKind::Blob},
    };
    std::map<std::string, std::vector<DbColumn>> tables;
    std::string table;
    for (const std::string &line : Lines(RunProgram({"mdb-schema", file}))) {
        if (line.rfind("CREATE TABLE [", 0) == 0) {
            // The prefix is 14 characters long, so the name starts at offset 14. Searching for the
            // last bracket keeps a "]" inside the name.
            table = line.substr(14, line.rfind(']') - 14);
            // Makes the entry even for a table without columns, so that a later at() finds it.
            tables[table];
            continue;
        }
        // A column line starts with a tab and a bracket; other lines of the script are passed
        // over, as is anything before the first table.
        const auto open = line.find("\t[");
        if (table.empty() || open != 0)
            continue;
        const auto close = line.find(']');
        // For "\t[Id]\t\t\tLong Integer" the bracket closes at 4, so the name is the 2 characters
        // from offset 2. The type starts at the first character after the bracket that is no tab.
        DbColumn column{line.substr(2, close - 2)};
        const std::string type = line.substr(line.find_first_not_of('\t', close + 1));
        bool known = false;
        for (const auto &[name, kind] : kTypes) {
            if (type.rfind(name, 0) == 0) {
                column.kind = kind;
                known = true;
                break;
            }
        }
        // A type missing from the list fails the test here, and its column is still added so that
        // the positions of the later ones stay right.
        EXPECT_TRUE(known) << type;
        tables[table].push_back(column);
    }
    return tables;
}

// Nulls are printed as a bare NULL, which the quoted flag of a CsvField tells from a text that
// reads "NULL". Both date options get the ISO format, so the printed dates can be compared as
// strings with those of JetFile.
std::vector<std::vector<CsvField>> Export(const std::string &file, const std::string &table)
{
    return ParseCsv(RunProgram({"mdb-export", "-0", "NULL", "-D", kIsoFormat, "-T", kIsoFormat, file, table}));
}

// mdb-export's date for a day it cannot place (before 1900 or after the year 2700 or so).
bool IsExportPlaceholder(const std::string &text)
{
    // Day 00 exists in no month, so this text cannot be mistaken for a real date.
    return text == "1900-01-00 00:00:00";
}

class JetFileTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test works on a copy that
    // was never made.
    void SetUp() override
    {
        ASSERT_TRUE(m_samples.DebianPresent())
            << JetSamples::DebianSource() << " is missing: scripts/install-deps unpacks it from Debian's mrtg-contrib";
    }

    JetSamples m_samples;
};

// The further samples of the shared test data, where that folder exists.
class SharedJetFileTest : public JetFileTest
{
protected:
    void SetUp() override
    {
        // The check for the Debian sample comes first, so its absence is reported as a failure
        // even where the shared files are missing too.
        JetFileTest::SetUp();
        if (!m_samples.SharedPresent())
            GTEST_SKIP() << "no shared sample .mdb files in " << JetSamples::SharedFolder();
    }
};

TEST_F(JetFileTest, TableNamesAndColumnKindsAreThoseTheToolsShow)
{
    for (const std::string &path : m_samples.All()) {
        SCOPED_TRACE(path);
        JetFile file;
        std::string error;
        ASSERT_TRUE(file.Open(path, error)) << error;
        const std::vector<std::string> tables = Lines(RunProgram({"mdb-tables", "-1", path}));
        // RunProgram gives empty text when the tool fails. Without this check a missing tool and a
        // reader that finds nothing would agree with each other.
        ASSERT_FALSE(tables.empty());
        // Compares the order of the names as well as the names.
        EXPECT_EQ(file.TableNames(), tables);

        const auto schema = SchemaKinds(path);
        for (const std::string &name : tables) {
            DbTable table;
            ASSERT_TRUE(file.ReadTable(name, table, error)) << error;
            EXPECT_EQ(table.name, name);
            const std::vector<DbColumn> &expected = schema.at(name);
            // Must be fatal, since the loop below indexes the columns read by the count of those
            // expected.
            ASSERT_EQ(table.columns.size(), expected.size()) << name;
            for (std::size_t i = 0; i < expected.size(); ++i) {
                EXPECT_EQ(table.columns[i].name, expected[i].name);
                EXPECT_EQ(table.columns[i].kind, expected[i].kind) << name << "." << expected[i].name;
            }
        }
    }
}

// What the comparison of one file met, so that a test can tell that the file held it.
struct ValuesMet
{
    // values counts each field compared, nulls included but blobs not. The other counters grow
    // only after the type of the value has been confirmed, and dates leaves out the placeholders.
    std::size_t values = 0, nulls = 0, accented = 0, dates = 0, reals = 0;
};

// Every row and every value of one file, as mdb-export prints them: the row counts, texts with
// their accented letters and line breaks, nulls, numbers and dates.
void CompareWithMdbExport(const std::string &path, ValuesMet &met)
{
    JetFile file;
    std::string error;
    EXPECT_TRUE(file.Open(path, error)) << error;
    for (const std::string &name : file.TableNames()) {
        SCOPED_TRACE(name);
        DbTable table;
        EXPECT_TRUE(file.ReadTable(name, table, error)) << error;
        const auto records = Export(path, name);
        // The empty check comes first because size() - 1 would wrap around at zero. The sample's
        // single row, for instance, makes two records.
        if (records.empty() || table.rows.size() != records.size() - 1) { // the first record is the heading
            ADD_FAILURE() << table.rows.size() << " rows read, mdb-export printed " << records.size() << " records";
            continue;
        }
        for (std::size_t r = 0; r < table.rows.size(); ++r) {
            // Skips the heading: row 0 is record 1.
            const std::vector<CsvField> &fields = records[r + 1];
            if (fields.size() != table.columns.size()) {
                ADD_FAILURE() << "row " << r << " has " << fields.size() << " fields";
                continue;
            }
            for (std::size_t c = 0; c < fields.size(); ++c) {
                const DbValue &value = table.rows[r][c];
                const CsvField &field = fields[c];
                SCOPED_TRACE(table.columns[c].name + " row " + std::to_string(r) + ": " + field.text);
                if (table.columns[c].kind == DbColumnKind::Blob)
                    continue; // pictures are not copied
                ++met.values;
                // Only an unquoted NULL is a null. It is dealt with before the switch, whose cases
                // expect a value of the column's own type.
                if (!field.quoted && field.text == "NULL") {
                    EXPECT_TRUE(std::holds_alternative<std::monostate>(value));
                    ++met.nulls;
                    continue;
                }
                switch (table.columns[c].kind) {
                case DbColumnKind::Integer:
                    // std::get throws on the wrong alternative, so the type is asserted first. A
                    // failed assertion leaves this function and ends the comparison of the whole
                    // file.
                    ASSERT_TRUE(std::holds_alternative<std::int64_t>(value));
                    EXPECT_EQ(std::get<std::int64_t>(value), std::strtoll(field.text.c_str(), nullptr, 10));
                    break;
                case DbColumnKind::Real: {
                    ASSERT_TRUE(std::holds_alternative<double>(value));
                    const double expected = std::strtod(field.text.c_str(), nullptr);
                    // The printed number may have fewer digits than the stored one. The tolerance
                    // is relative for large values and fixed for those below 1: 1234567890 may be
                    // off by about 1235, 0.15 by 0.000001.
                    EXPECT_NEAR(std::get<double>(value), expected, 1e-6 * std::max(1.0, std::fabs(expected)));
                    ++met.reals;
                    break;
                }
                case DbColumnKind::DateTime:
                    ASSERT_TRUE(std::holds_alternative<std::string>(value));
                    // For a placeholder only the type is checked, as the tool gives no date to
                    // compare with; OddDatesOfTheJet4FileAreTheirTrueDays checks such days against
                    // fixed texts.
                    if (!IsExportPlaceholder(field.text)) {
                        EXPECT_EQ(std::get<std::string>(value), field.text);
                        ++met.dates;
                    }
                    break;
                default:
                    ASSERT_TRUE(std::holds_alternative<std::string>(value));
                    EXPECT_EQ(std::get<std::string>(value), field.text);
                    // 0xC3 is the UTF-8 lead byte of the letters from U+00C0 to U+00FF, which
                    // include the accented letters and umlauts of Western Europe.
                    if (field.text.find_first_of("\xc3") != std::string::npos)
                        ++met.accented;
                    break;
                }
            }
        }
    }
}

TEST_F(JetFileTest, EveryValueIsWhatMdbExportPrints)
{
    ValuesMet met;
    CompareWithMdbExport(m_samples.Debian(), met);
    // Its one row: integers, numerics, texts, booleans and a date.
    EXPECT_EQ(met.values, 12u);
    // These are columns 1 and 3, whose exact values NumbersDoNotDependOnTheLocale checks.
    EXPECT_EQ(met.reals, 2u);
    EXPECT_EQ(met.dates, 1u);
}

TEST_F(SharedJetFileTest, EveryValueIsWhatMdbExportPrints)
{
    // One tally runs over both files, so the minimums below hold for their sum and not for each
    // file.
    ValuesMet shared;
    for (const std::string &path : {m_samples.Jet4(), m_samples.Jet3()}) {
        SCOPED_TRACE(path);
        CompareWithMdbExport(path, shared);
    }
    // The files do hold what the comparison is about.
    EXPECT_GT(shared.nulls, 100u);
    EXPECT_GT(shared.accented, 10u);
    EXPECT_GT(shared.dates, 1000u);
}

// The days that mdbtools' own date conversion cannot place are read as the calendar has them.
TEST_F(SharedJetFileTest, OddDatesOfTheJet4FileAreTheirTrueDays)
{
    JetFile file;
    std::string error;
    DbTable table;
    ASSERT_TRUE(file.Open(m_samples.Jet4(), error)) << error;
    // The name is given in another case than the export below uses, as the lookup ignores case.
    ASSERT_TRUE(file.ReadTable("datetest", table, error)) << error;
    ASSERT_EQ(table.rows.size(), 6u);
    // std::get throws when the cell is null, so a null here fails the test instead of passing as
    // an empty text.
    const auto text = [&](std::size_t row, std::size_t column) {
        return std::get<std::string>(table.rows[row][column]);
    };
    EXPECT_EQ(text(0, 1), "2021-12-02 00:00:00");
    EXPECT_EQ(text(1, 1), "9999-01-01 00:00:00");
    EXPECT_EQ(text(2, 1), "1898-01-01 00:00:00");
    EXPECT_EQ(text(2, 2), "1899-01-01 00:00:00");
    EXPECT_EQ(text(2, 3), "1900-01-01 00:00:00");
    // Years below 1000 are padded to four digits.
    EXPECT_EQ(text(3, 1), "0632-01-01 00:00:00");
    EXPECT_EQ(text(3, 3), "0634-01-01 00:00:00");
    EXPECT_EQ(text(5, 4), "New line\r\nin field");

    // mdb-export shows these as a day it cannot place.
    const auto records = Export(m_samples.Jet4(), "DateTest");
    ASSERT_EQ(records.size(), 7u);
    // Record 0 is the heading, so records 2 and 3 are rows 1 and 2: the years 9999 and 1898
    // checked above.
    EXPECT_TRUE(IsExportPlaceholder(records[2][1].text));
    EXPECT_TRUE(IsExportPlaceholder(records[3][1].text));
}

TEST(JetDate, DaysAndTimesAsIsoText)
{
    const struct
    {
        // Whole days count from 1899-12-30 and the fraction is the time of day. In a negative
        // number the fraction is still added to the day: -1.25 is day -1, the 29th, plus a quarter
        // of a day, so 06:00. Hence 0.5 and -0.5 are the same moment.
        double days;
        // Empty when the number is no date the format can hold, which includes NaN.
        const char *iso;
    } cases[] = {
        {0.0, "1899-12-30 00:00:00"},          // the first day
        {0.5, "1899-12-30 12:00:00"},          // a time without a date
        {0.75 + 30.0 / 86400, "1899-12-30 18:00:30"},
        {1.0 - 0.4 / 86400, "1899-12-31 00:00:00"}, // rounds into the next day
        {-1.25, "1899-12-29 06:00:00"},        // before 1900 the time still runs forward
        {-0.5, "1899-12-30 12:00:00"},
        {2.0, "1900-01-01 00:00:00"},
        {60.0, "1900-02-28 00:00:00"},
        {61.0, "1900-03-01 00:00:00"},         // 1900 was no leap year
        {44532.0, "2021-12-02 00:00:00"},
        {2958465.0 + 86399.0 / 86400, "9999-12-31 23:59:59"},
        {-657434.0, "0100-01-01 00:00:00"},
        {2958466.0, ""},                       // past the last day the format holds
        {-657435.5, ""},
        {1e300, ""},
        {std::nan(""), ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(JetDateToIso(c.days), c.iso) << c.days;
}

// A German locale changes no number read: the reals come from the file's bytes.
void ReadTwiceUnderTwoLocales(const std::string &path, const std::string &name, DbTable &table)
{
    JetFile file;
    std::string error;
    DbTable german;
    ASSERT_TRUE(file.Open(path, error)) << error;
    ASSERT_TRUE(file.ReadTable(name, table, error)) << error;
    {
        // The locale object lives just for the second read. Code that went through text and strtod
        // would stop at the decimal point under a locale that expects a comma.
        GermanLocale locale;
        ASSERT_TRUE(file.ReadTable(name, german, error)) << error;
    }
    // Compares the doubles exactly, without a tolerance.
    EXPECT_EQ(table.rows, german.rows);
}

TEST_F(JetFileTest, NumbersDoNotDependOnTheLocale)
{
    DbTable table;
    ReadTwiceUnderTwoLocales(m_samples.Debian(), "Monitor_Authenticate", table);
    ASSERT_EQ(table.rows.size(), 1u);
    EXPECT_DOUBLE_EQ(std::get<double>(table.rows[0][1]), 1234567890.0); // numeric (18, 0)
    EXPECT_DOUBLE_EQ(std::get<double>(table.rows[0][3]), 33600.0);
}

TEST_F(SharedJetFileTest, NumbersDoNotDependOnTheLocale)
{
    DbTable table;
    ReadTwiceUnderTwoLocales(m_samples.Jet3(), "Order Details", table);
    ASSERT_EQ(table.rows.size(), 2155u);
    EXPECT_DOUBLE_EQ(std::get<double>(table.rows[0][2]), 14.0);           // currency
    // A single holds 0.15 only to about 6e-9, too far off for EXPECT_DOUBLE_EQ once it is widened
    // to a double.
    EXPECT_NEAR(std::get<double>(table.rows[6][4]), 0.15, 1e-7);          // single
}

TEST_F(JetFileTest, TheFileIsOnlyRead)
{
    const std::string path = m_samples.Debian();
    // With no write permission, an attempt to open the copy for writing fails for an ordinary
    // user. Root is not held back by the mode, so the time and the bytes are compared as well.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    const std::string bytes = ReadFileBytes(path);
    {
        // The inner block destroys the reader before the second stat, so a write made on closing
        // would be noticed too.
        JetFile file;
        std::string error;
        DbTable table;
        ASSERT_TRUE(file.Open(path, error)) << error;
        ASSERT_TRUE(file.ReadTable("Monitor_Authenticate", table, error)) << error;
        ASSERT_EQ(table.rows.size(), 1u);
        EXPECT_EQ(std::get<std::string>(table.rows[0][4]), "nobody@sunnyline.co.za");
        EXPECT_EQ(std::get<std::string>(table.rows[0][10]), "2000-06-17 20:36:24");
    }
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    // The nanoseconds show a write that falls within the same second as the first stat.
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(ReadFileBytes(path), bytes);
}

TEST_F(JetFileTest, TablesAskedForAreFoundWithoutCaseAndMissingOnesLeftOut)
{
    JetTableLoader loader;
    std::vector<DbTable> tables;
    std::string error;
    // A table that is not there is no error for LoadTables: it is left out and the call succeeds.
    // The name returned is spelled as in the file, not as asked for.
    ASSERT_TRUE(loader.LoadTables(m_samples.Debian(), {"monitor_AUTHENTICATE", "event_data"}, tables, error)) << error;
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].name, "Monitor_Authenticate");
    EXPECT_EQ(tables[0].rows.size(), 1u);

    JetFile file;
    DbTable table;
    ASSERT_TRUE(file.Open(m_samples.Debian(), error));
    // Asking JetFile itself for the same missing table does fail, and names it.
    EXPECT_FALSE(file.ReadTable("event_data", table, error));
    EXPECT_EQ(error, "The database has no table 'event_data'.");
}

TEST_F(SharedJetFileTest, TablesAskedForAreFoundWithoutCaseAndMissingOnesLeftOut)
{
    JetTableLoader loader;
    std::vector<DbTable> tables;
    std::string error;
    // Ä and ä differ in their second UTF-8 byte, 84 against a4, so folding only ASCII letters
    // would not find this table. The missing name in the middle leaves no gap in the result.
    ASSERT_TRUE(loader.LoadTables(m_samples.Jet3(), {"shippers", "event_data", "UMSÄTZE"}, tables, error)) << error;
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0].name, "Shippers");
    EXPECT_EQ(tables[0].rows.size(), 3u);
    EXPECT_EQ(tables[1].name, "Ums\xc3\xa4tze");
}

// Files that are no Jet database, or only the start of one: a description, never a crash.
TEST_F(JetFileTest, DamagedFilesGiveADescription)
{
    // The fixed seed makes each run draw the same bytes, so a failure can be repeated. All() lists
    // the Debian sample first, so its changes are the same whether or not the shared files are
    // there.
    std::mt19937 random(20240611);
    std::string noise(8192, '\0');
    for (char &c : noise)
        c = static_cast<char>(random());
    const TempDir &dir = m_samples.Dir();
    WriteFileBytes(dir.File("noise.mdb"), noise);
    WriteFileBytes(dir.File("empty.mdb"), "");
    WriteFileBytes(dir.File("header.mdb"), ReadFileBytes(m_samples.Debian()).substr(0, 1000));
    // Noise, an empty file and a cut header are all refused by Open with the same text, and the
    // reader stays closed.
    for (const char *name : {"noise.mdb", "empty.mdb", "header.mdb"}) {
        JetFile file;
        std::string error;
        EXPECT_FALSE(file.Open(dir.File(name), error)) << name;
        EXPECT_EQ(error, "Unrecognized database format '" + dir.File(name) + "'.");
        EXPECT_FALSE(file.IsOpen());
    }
    JetFile file;
    std::string error;
    EXPECT_FALSE(file.Open(dir.File("missing.mdb"), error));
    EXPECT_EQ(error, "The file could not be located.");
    // A folder exists but is no file; just some description is asked for.
    EXPECT_FALSE(file.Open(dir.Path(), error));
    EXPECT_FALSE(error.empty());

    // Cut short, or with bytes changed on its first pages: whatever can be read, read safely.
    const std::vector<std::string> wanted = {"Monitor_Authenticate", "Customers", "Employees", "Order Details"};
    for (const std::string &path : m_samples.All()) {
        SCOPED_TRACE(path);
        const std::string whole = ReadFileBytes(path);
        // The cuts keep the first 4096 bytes, the first 40000, and five sixths of the file, so the
        // data ends at different depths.
        for (const std::size_t size : {std::size_t{4096}, std::size_t{40000}, whole.size() * 5 / 6}) {
            WriteFileBytes(dir.File("cut.mdb"), whole.substr(0, size));
            JetTableLoader loader;
            std::vector<DbTable> tables;
            // The result is ignored on purpose: success and failure are both allowed, and the test
            // is that the call returns.
            loader.LoadTables(dir.File("cut.mdb"), wanted, tables, error);
        }
        for (int round = 0; round < 12; ++round) {
            std::string changed = whole;
            // Up to 16 bytes change among the first 65536. Fewer may differ, since a position can
            // be drawn twice or get the value it already had.
            for (int i = 0; i < 16; ++i)
                changed[random() % 65536] = static_cast<char>(random());
            WriteFileBytes(dir.File("changed.mdb"), changed);
            JetTableLoader loader;
            std::vector<DbTable> tables;
            loader.LoadTables(dir.File("changed.mdb"), wanted, tables, error);
        }
    }
}

} // namespace
