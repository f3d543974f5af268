// The in-memory SQLite database that the back-office tables are copied into.

#include "platform/sqlitedb.h"

#include <gtest/gtest.h>

namespace {

// Small tables are loaded into SqliteDb and queried back, to check the text order, the round trip
// of values, the quoting of names and the error texts. Classes builds the usual table, numbering
// its rows from 1 in the order given, so that class_id tells which input a row came from. Texts
// pulls one column out of a result. A database has to be opened before it can load or query, and
// the DbText tests check the comparison and conversion functions on their own.
DbTable Classes(std::vector<std::string> descriptions)
{
    DbTable table{"class", {{"class_id", DbColumnKind::Integer}, {"class_desc", DbColumnKind::Text}}, {}};
    std::int64_t id = 1;
    for (std::string &description : descriptions)
        table.rows.push_back({id++, std::move(description)});
    return table;
}

// Works for columns of text without nulls; at() and std::get throw on a missing column or another
// type, which fails the test.
std::vector<std::string> Texts(const DbResult &result, std::size_t column = 0)
{
    std::vector<std::string> texts;
    for (const DbRow &row : result.rows)
        texts.push_back(std::get<std::string>(row.at(column)));
    return texts;
}

TEST(DbText, ComparesWithoutCaseAndSortsAccentsWithTheirLetters)
{
    const struct
    {
        const char *a;
        const char *b;
        // Only the sign of the result counts, not its size.
        int sign;
    } cases[] = {
        {"Junior", "JUNIOR", 0},
        {"\xc3\x89lite", "\xc3\xa9LITE", 0},        // Élite, éLITE
        {"Elite", "\xc3\x89lite", -1},               // the plain letter first
        {"\xc3\x89lite", "Eliza", -1},               // the accent does not send it past z
        {"Zebra", "\xc3\x89lite", 1},
        {"apex", "Junior", -1},
        {"Stra\xc3\x9f" "e", "Strasse", 1},          // ß sorts as ss, but is not ss
        {"Stra\xc3\x9f" "e", "Strast", -1},
        {"Mini", "Mini 2", -1},
        {"", "a", -1},
        {"\xff", "\xfe", 1},                         // bytes that are no UTF-8 stand for themselves
    };
    for (const auto &c : cases) {
        const int result = CompareDbText(c.a, c.b);
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " : " << c.b;
        // Swapping the arguments must flip the sign, or sorting with this comparison would have no
        // consistent order.
        const int reverse = CompareDbText(c.b, c.a);
        EXPECT_EQ((reverse > 0) - (reverse < 0), -c.sign) << c.b << " : " << c.a;
    }
}

TEST(SqliteDb, TextColumnsGroupAndSortAsTheFileEngineDoes)
{
    SqliteDb db;
    std::string error;
    ASSERT_TRUE(db.Open(error)) << error;
    ASSERT_TRUE(db.LoadTable(Classes({"Senior", "junior", "\xc3\x89lite", "JUNIOR", "apex", "Zebra", "Elite"}), error))
        << error;
    DbResult result;
    ASSERT_TRUE(db.Query("SELECT class_desc FROM class ORDER BY class_desc, class_id", result, error)) << error;
    // By byte value "Zebra" would come before "apex". "junior" and "JUNIOR" compare equal, so
    // class_id decides: 2 before 4.
    EXPECT_EQ(Texts(result), (std::vector<std::string>{"apex", "Elite", "\xc3\x89lite", "junior", "JUNIOR", "Senior",
                                                        "Zebra"}));
    ASSERT_TRUE(db.Query("SELECT count(*) FROM class GROUP BY class_desc ORDER BY class_desc", result, error));
    std::vector<std::int64_t> counts;
    for (const DbRow &row : result.rows)
        counts.push_back(std::get<std::int64_t>(row.at(0)));
    // Seven rows make six groups: the two spellings of junior fall together, while Elite and Élite
    // stay apart.
    EXPECT_EQ(counts, (std::vector<std::int64_t>{1, 1, 1, 2, 1, 1}));
    // Equality ignores case as well, so rows 2 and 4 match a spelling that neither of them has.
    ASSERT_TRUE(db.Query("SELECT class_id FROM class WHERE class_desc = 'Junior' ORDER BY class_id", result, error));
    ASSERT_EQ(result.rows.size(), 2u);
    EXPECT_EQ(result.columns, std::vector<std::string>{"class_id"});
    EXPECT_EQ(result.ColumnIndex("CLASS_ID"), 0);
    // The query selected only class_id, so the table's other column is not in the result.
    EXPECT_EQ(result.ColumnIndex("class_desc"), -1);
}

TEST(SqliteDb, ValuesComeBackAsTheyWentIn)
{
    SqliteDb db;
    std::string error;
    ASSERT_TRUE(db.Open(error)) << error;
    // The values sit where a conversion would show: an integer beyond 32 bits, a real that must
    // not be cut to 2, and a blob with a zero byte, whose length of 3 is given because the literal
    // would otherwise end there. The second row has four values for five columns.
    DbTable table{"t",
                  {{"i", DbColumnKind::Integer},
                   {"r", DbColumnKind::Real},
                   {"t", DbColumnKind::Text},
                   {"d", DbColumnKind::DateTime},
                   {"b", DbColumnKind::Blob}},
                  {{std::int64_t{-5000000000}, 2.9, std::string("caf\xc3\xa9"), std::string("9999-12-31 23:59:59"),
                    std::string("\0\x01\xff", 3)},
                   {DbValue{}, DbValue{}, DbValue{}, std::string("1899-12-30 12:00:00")}}};
    ASSERT_TRUE(db.LoadTable(table, error)) << error;
    DbResult result;
    ASSERT_TRUE(db.Query("SELECT * FROM t ORDER BY d", result, error)) << error;
    ASSERT_EQ(result.rows.size(), 2u);
    // Sorting by d puts the row of 1899 first, so the results come in the reverse of the order
    // loaded.
    EXPECT_EQ(result.rows[1], table.rows[0]);
    // A short row is filled with nulls.
    EXPECT_EQ(result.rows[0], (DbRow{DbValue{}, DbValue{}, DbValue{}, std::string("1899-12-30 12:00:00"), DbValue{}}));
}

// Names from the file are quoted, so none can change what a statement does.
TEST(SqliteDb, NamesFromTheFileCannotChangeTheStatements)
{
    SqliteDb db;
    std::string error;
    ASSERT_TRUE(db.Open(error)) << error;
    ASSERT_TRUE(db.LoadTable(Classes({"Open"}), error)) << error;
    // Unquoted, the quote in this table name would end the identifier and the rest would run as
    // SQL. The column name and the value carry quotes too.
    DbTable odd{"x\" (a); DROP TABLE class; --", {{"col \"1\"", DbColumnKind::Text}}, {{std::string("'); --")}}};
    ASSERT_TRUE(db.LoadTable(odd, error)) << error;
    DbResult result;
    // A quote inside an SQL identifier is written twice, so "" here stands for the single one in
    // the name.
    ASSERT_TRUE(db.Query("SELECT \"col \"\"1\"\"\" FROM \"x\"\" (a); DROP TABLE class; --\"", result, error)) << error;
    EXPECT_EQ(Texts(result), std::vector<std::string>{"'); --"});
    // The class table still answers, so the DROP in the name was never executed.
    ASSERT_TRUE(db.Query("SELECT class_desc FROM class", result, error)) << error;
    EXPECT_EQ(Texts(result), std::vector<std::string>{"Open"});
}

TEST(SqliteDb, FailuresComeBackAsDescriptions)
{
    SqliteDb db;
    std::string error;
    DbResult result;
    // Before Open both calls return false instead of reaching SQLite.
    EXPECT_FALSE(db.Query("SELECT 1", result, error));
    EXPECT_EQ(error, "The database is not open.");
    EXPECT_FALSE(db.LoadTable(Classes({}), error));

    ASSERT_TRUE(db.Open(error)) << error;
    EXPECT_FALSE(db.Query("SELECT * FROM event_data ORDER BY event_date", result, error));
    EXPECT_EQ(error, "no such table: event_data");
    EXPECT_FALSE(db.Query("SELEKT", result, error));
    EXPECT_NE(error.find("syntax error"), std::string::npos) << error;
    // An empty statement is a failure too, not an empty result.
    EXPECT_FALSE(db.Query("", result, error));

    ASSERT_TRUE(db.LoadTable(Classes({"Open"}), error)) << error;
    // Loading does not replace or extend a table that has the same name.
    EXPECT_FALSE(db.LoadTable(Classes({"Senior"}), error));
    EXPECT_EQ(error, "table \"class\" already exists");
    // The failed load left the table as it was.
    ASSERT_TRUE(db.Query("SELECT class_desc FROM class", result, error)) << error;
    EXPECT_EQ(Texts(result), std::vector<std::string>{"Open"});
}

TEST(DbText, Latin1AndUtf8)
{
    // The euro sign is not in Latin-1. Its three bytes are one character and so become a single
    // question mark.
    EXPECT_EQ(Utf8ToLatin1("Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac!"), "Gr\xfc\xdf" "e ?!");
    // Bytes that form no valid UTF-8 give one question mark each.
    EXPECT_EQ(Utf8ToLatin1("\xfc\xc3"), "??"); // not UTF-8
    EXPECT_EQ(Latin1ToUtf8("Gr\xfc\xdf" "e"), "Gr\xc3\xbc\xc3\x9f" "e");
    EXPECT_TRUE(EqualNoCase("Ums\xc3\xa4tze", "UMS\xc3\x84TZE"));
    // A common beginning is not enough; the whole text has to match.
    EXPECT_FALSE(EqualNoCase("class", "classes"));
}

} // namespace
