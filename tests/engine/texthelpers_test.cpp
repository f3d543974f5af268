/*
 * Checks the helpers that parse, format and compare the program's texts, mostly with tables of
 * inputs and exact results. The locale cases run once for each locale named in the suite, and
 * their fixture switches the locale of the whole process and puts it back. The time-of-day case
 * fixes the time zone instead and drives the global display options, which its fixture clears
 * again, since both would otherwise carry over into later tests.
 */
#include "engine/options.h"
#include "engine/racedata.h"
#include "engine/texthelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

// Runs every helper case once in the C locale and once under a German locale, whose decimal
// comma must not leak into any text.
class TextHelpersTest : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        // With a null name setlocale only reports the current locale. The text is copied because
        // the next call may overwrite the buffer it points to.
        m_previous = std::setlocale(LC_ALL, nullptr);
        if (!std::setlocale(LC_ALL, GetParam()))
            GTEST_SKIP() << GetParam() << " is not installed (scripts/install-deps makes it)";
    }
    // Runs after a skipped SetUp too; the locale is then unchanged and setting it again does no
    // harm.
    void TearDown() override { std::setlocale(LC_ALL, m_previous.c_str()); }

private:
    std::string m_previous;
};

INSTANTIATE_TEST_SUITE_P(Locales, TextHelpersTest, ::testing::Values("C", "de_DE.UTF-8"));

} // namespace

TEST_P(TextHelpersTest, NumericText)
{
    // A lone minus counts as numeric, and a point needs a digit after it but none before it.
    for (const char *yes : {"12", "-3", "0.5", ".5", "-.25", "-", "0"})
        EXPECT_TRUE(IsNumericText(yes)) << yes;
    for (const char *no : {"", ".", "-.", "5.", "1.2.3", "+5", " 5", "5 ", "--5", "1a", "1,5"})
        EXPECT_FALSE(IsNumericText(no)) << no;
    EXPECT_TRUE(IsNumericText(std::string(200, '7')));
}

TEST_P(TextHelpersTest, HexDigits)
{
    const struct { char c; int value; } cases[] = {
        {'0', 0}, {'9', 9}, {'a', 10}, {'F', 15}, {'g', 0}, {' ', 0}, {'\xC4', 0}};
    // A character that is no hex digit gives 0, the same as '0', so the result alone cannot tell
    // them apart.
    for (const auto &c : cases)
        EXPECT_EQ(HexDigitValue(c.c), c.value) << c.c;
    // Parsing ends at the first character that is no hex digit. Of more than 16 digits the last 16
    // remain, as the earlier ones are shifted out at the top.
    EXPECT_EQ(ParseHex64("1A:2B"), 0x1Au);
    EXPECT_EQ(ParseHex64("12345678901234567"), 0x2345678901234567u);
    EXPECT_EQ(ParseHex64("ffFFffFFffFFffFF"), 0xFFFFFFFFFFFFFFFFu);
    EXPECT_EQ(ParseHex64(""), 0u);
    EXPECT_EQ(ParseHex64("x12"), 0u);
}

TEST_P(TextHelpersTest, ElapsedTexts)
{
    // Rounding comes before the split into units: 59.96 with one decimal becomes 01:00.0, not
    // 60.0. Hours run on past 24, and minus zero loses its sign. A precision of 4 is kept, while 9
    // and the wrapped -1 fall back to 3 decimals.
    const struct { double seconds; unsigned precision; const char *elapsed; const char *hms; } cases[] = {
        {65.25, 2, "01:05.25", "00:01:05.25"},
        {5, 0, "05", "00:00:05"},
        {0, 3, "00.000", "00:00:00.000"},
        {59.96, 1, "01:00.0", "00:01:00.0"},
        {3605, 1, "01:00:05.0", "01:00:05.0"},
        {3725.4, 0, "01:02:05", "01:02:05"},
        {-12.5, 1, "-12.5", "-00:00:12.5"},
        {7, 9, "07.000", "00:00:07.000"},
        {360000, 0, "100:00:00", "100:00:00"},
        {3600, 0, "01:00:00", "01:00:00"},
        {59.7, 0, "01:00", "00:01:00"},
        {-0.0, 3, "00.000", "00:00:00.000"},
        {86400, 0, "24:00:00", "24:00:00"},
        {83.4567, 4, "01:23.4567", "00:01:23.4567"},
        {5, static_cast<unsigned>(-1), "05.000", "00:00:05.000"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(FormatElapsed(c.seconds, c.precision), c.elapsed) << c.seconds << "/" << c.precision;
        EXPECT_EQ(FormatElapsedHms(c.seconds, c.precision), c.hms) << c.seconds << "/" << c.precision;
    }
}

// The fixed-point texts of "%.*f" in the C library, digit for digit: values near and at a half
// of the last decimal, whole ticks, negatives, and values past the range of whole ticks.
TEST_P(TextHelpersTest, FixedTextsAreThoseOfTheCLibrary)
{
    // The C library rounds the exact binary value: 2.675 is stored slightly below its decimal and
    // gives 2.67, while 0.125 is a true tie and goes to the even digit, 0.12.
    std::vector<double> values = {0.0, -0.0, 0.0005, 0.0015, 1.0005, 2.675, 0.125, 0.375, 2.5, 3.5,
                                  -2.5, -0.0004, 1e9 + 0.5, 2147483647.9999, 2147483648.5, 1e20,
                                  -1e300, 123.4565, 9.99995, 59.9995, 0x1p-60};
    // Whole milliseconds as a decoder's ticks give them, and a spread of values of every size.
    for (long long ticks = 0; ticks < 200000; ticks += 7)
        values.push_back(static_cast<double>(ticks) / 1000.0);
    // A xorshift generator with a fixed start, so each run tests the same values. The start must
    // not be zero, because zero would stay zero.
    std::uint64_t state = 88172645463325252ull;
    for (int i = 0; i < 20000; ++i) {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        values.push_back(static_cast<double>(state % 100000000) / static_cast<double>(1 + state % 9973));
    }
    // snprintf writes the decimal point of the locale, so the expected text needs the C locale's
    // numbers. TearDown undoes this too.
    std::setlocale(LC_NUMERIC, "C");
    for (const double value : values) {
        for (int decimals = 0; decimals <= 4; ++decimals) {
            // The longest text, -1e300 with four decimals, takes 307 characters and the closing
            // zero.
            char expected[400];
            std::snprintf(expected, sizeof expected, "%.*f", decimals, value);
            ASSERT_EQ(FormatFixed(value, decimals), expected) << value << "/" << decimals;
        }
    }
}

TEST_P(TextHelpersTest, LapTime7AndRounding)
{
    // Minutes, two digits of seconds and four decimals, the last always 0 after rounding to
    // milliseconds: 83.4567 is 1, 23 and 4570. From ten minutes on the text grows to eight
    // characters, and a negative time gives zeros.
    const struct { double seconds; const char *text; } laps[] = {
        {83.4567, "1234570"}, {59.9996, "1000000"}, {12, "0120000"}, {600.5, "10005000"},
        {0, "0000000"}, {-0.001, "0000000"}};
    for (const auto &c : laps)
        EXPECT_EQ(FormatLapTime7(c.seconds), c.text) << c.seconds;

    EXPECT_DOUBLE_EQ(RoundToPrecision(1.23456, 2), 1.23);
    EXPECT_DOUBLE_EQ(RoundToPrecision(1.23456, 4), 1.2346);
    // A tie goes to the even neighbour, so 2.5 becomes 2. The precisions 7 and -1 below are
    // refused with 0 instead of being clamped.
    EXPECT_DOUBLE_EQ(RoundToPrecision(2.5, 0), 2.0);
    EXPECT_EQ(RoundToPrecision(1.23456, 7), 0.0);
    EXPECT_EQ(RoundToPrecision(1.23456, -1), 0.0);
}

TEST_P(TextHelpersTest, Comparators)
{
    auto natural = [](std::string a, std::string b) { return CompareNatural(&a, &b); };
    // Runs of digits compare by value, so 2 comes before 10. At equal value the run with leading
    // zeros comes later, and capitals sort before small letters.
    EXPECT_LT(natural("Race 2", "Race 10"), 0);
    EXPECT_LT(natural("abc", "abcd"), 0);
    EXPECT_LT(natural("Heat 1", "heat 1"), 0);
    EXPECT_LT(natural("a10b", "a10c"), 0);
    EXPECT_GT(natural("007", "7"), 0);
    EXPECT_LT(natural("9", "10"), 0);
    EXPECT_EQ(natural("Moto 3 A", "Moto 3 A"), 0);
    EXPECT_LT(natural("\xE9t\xE9", "ete"), 0); // bytes from 0x80 sort before ASCII

    std::string a = "Alpha", b = "beta";
    EXPECT_LT(CompareTextAscending(&a, &b), 0);
    EXPECT_GT(CompareTextDescending(&a, &b), 0);
    // This one answers only whether the first text is greater: 0 here does not mean equal.
    EXPECT_EQ(CompareTextGreater(&a, &b), 0);
    EXPECT_EQ(CompareTextGreater(&b, &a), 1);

    std::vector<std::string> names = {"Race 10", "Race 2", "Race 1"};
    std::sort(names.begin(), names.end(),
              [](const std::string &x, const std::string &y) { return CompareNatural(&x, &y) < 0; });
    EXPECT_EQ(names, (std::vector<std::string>{"Race 1", "Race 2", "Race 10"}));
}

namespace {

// Seconds on the decoder's clock for a UTC date-time.
double DecoderSeconds(int year, int month, int day, int hour, int minute, int second, double fraction)
{
    struct tm parts {};
    // struct tm counts years from 1900 and months from 0.
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    // timegm reads the parts as UTC whatever TZ says. The number taken off is the Unix time of
    // 2000-01-01 00:00 UTC, where the decoder's clock starts.
    return static_cast<double>(timegm(&parts) - 946684800) + fraction;
}

class TimeOfDayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char *tz = std::getenv("TZ");
        // An unset TZ and an empty one mean different things to the C library, so TearDown must
        // know which it was.
        m_hadTz = tz != nullptr;
        m_tz = tz ? tz : "";
        setenv("TZ", "Europe/Berlin", 1);
        // Makes the C library take up the changed TZ.
        tzset();
        g_ShowTOD = 1;
    }
    void TearDown() override
    {
        if (m_hadTz)
            setenv("TZ", m_tz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        g_ShowTOD = g_ShowTODDate = g_GMTTime = g_DemoMode = 0;
    }

    CRaceData m_race;

private:
    bool m_hadTz = false;
    std::string m_tz;
};

} // namespace

TEST_F(TimeOfDayTest, OptionsDecideTheText)
{
    const double june = DecoderSeconds(2024, 6, 1, 12, 34, 56, 0.789);
    const double january = DecoderSeconds(2024, 1, 15, 12, 34, 56, 0.789);

    g_GMTTime = 1;
    EXPECT_EQ(FormatTimeOfDay(m_race, june, 3), "(12:34:56.789)");
    // Without decimals the fraction .789 rounds the second up from 56 to 57.
    EXPECT_EQ(FormatTimeOfDay(m_race, june, 0), "(12:34:57)");
    g_ShowTODDate = 1;
    EXPECT_EQ(FormatTimeOfDay(m_race, june, 3), "(2024-Jun-01 12:34:56.789)");
    g_ShowTODDate = 0;

    // Local time uses the offset in force on the day: summer and winter time in Berlin.
    g_GMTTime = 0;
    EXPECT_EQ(FormatTimeOfDay(m_race, june, 3), "(14:34:56.789)");
    EXPECT_EQ(FormatTimeOfDay(m_race, january, 3), "(13:34:56.789)");

    // The clock correction comes off, except for the demo source while it times.
    m_race.m_timeCorrection = 1.0 / 24.0;
    EXPECT_EQ(FormatTimeOfDay(m_race, june, 2), "(13:34:56.79)");
    g_DemoMode = 1;
    // Both demo mode and running timing are set here, and the hour is no longer taken off.
    m_race.m_bTiming = 1;
    EXPECT_EQ(FormatTimeOfDay(m_race, june, 2), "(14:34:56.79)");

    g_ShowTOD = 0;
    EXPECT_EQ(FormatTimeOfDay(m_race, june, 3), "");
}
