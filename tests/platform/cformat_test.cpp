/*
 * Checks C-style formatting and parsing under a German locale, the time zone bias, and the texts
 * for file error codes. The locale and TZ belong to the whole process, so the tests that change
 * them depend on their being put back.
 */
#include "platform/cformat.h"
#include "platform/clock.h"
#include "platform/fileerrors.h"
#include "tests/support/germanlocale.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>

TEST(CFormat, NumbersAndDatesIgnoreTheUsersLocale)
{
    GermanLocale german;
    if (!german.Active())
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed (scripts/install-deps makes it)";
    EXPECT_EQ(FormatC("%.3f", 12.5), "12.500");
    EXPECT_DOUBLE_EQ(ParseDoubleC("12.5"), 12.5);
    size_t used = 0;
    // Parsing stops at the comma, which German uses as its decimal sign; used counts the four
    // characters of 3.25.
    EXPECT_DOUBLE_EQ(ParseDoubleC("3.25,x", &used), 3.25);
    EXPECT_EQ(used, 4u);
    struct tm june {};
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 5 mean June 2024.
    june.tm_year = 124;
    june.tm_mon = 5;
    june.tm_mday = 1;
    june.tm_hour = 13;
    EXPECT_EQ(FormatTimeC("%Y-%b-%d %I%p", june), "2024-Jun-01 01PM");
    struct tm parsed {};
    ASSERT_TRUE(ParseTimeC("13:05:09 May 04, 2024", "%H:%M:%S %b %d, %Y", parsed));
    EXPECT_EQ(parsed.tm_mon, 4);
    EXPECT_EQ(parsed.tm_mday, 4);
    EXPECT_EQ(parsed.tm_hour, 13);
    // The German month name must fail even while the German locale is active.
    EXPECT_FALSE(ParseTimeC("13:05:09 Mai 04, 2024", "%H:%M:%S %b %d, %Y", parsed));
}

TEST(CFormat, LongTextsAreNotCut)
{
    const std::string longText(1000, 'x');
    EXPECT_EQ(FormatC("%s!", longText.c_str()), longText + "!");
}

TEST(Clock, TimeZoneBiasFollowsTheOffsetInForce)
{
    const char *previous = std::getenv("TZ");
    // Copied, because setenv may invalidate the pointer that getenv returned.
    const std::string saved = previous ? previous : "";
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    // The bias is UTC minus local time, in minutes: Berlin is an hour ahead in winter, New York
    // five hours behind. The moment asked about decides on summer time, not today's date.
    EXPECT_EQ(TimeZoneBiasMinutes(1704110400), -60);  // 2024-01-01 12:00 UTC, winter
    EXPECT_EQ(TimeZoneBiasMinutes(1719835200), -120); // 2024-07-01 12:00 UTC, summer
    setenv("TZ", "America/New_York", 1);
    tzset();
    EXPECT_EQ(TimeZoneBiasMinutes(1704110400), 300);
    if (previous)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(FileErrors, CausesMapToTheOperatorTexts)
{
    const struct { int error; const char *text; } cases[] = {
        {ENOENT, "The file could not be located."},
        {ENOTDIR, "All or part of the path is invalid."},
        {EMFILE, "The permitted number of open files was exceeded."},
        {EACCES, "The file could not be accessed."},
        {EBADF, "There was an attempt to use an invalid file handle."},
        {ESPIPE, "There was an error trying to set the file pointer."},
        {EIO, "There was a hardware error."},
        {EBUSY, "Sharing Violation."},
        {ENOSPC, "File Open Error."},
        {EPROTO, "An unspecified error occurred."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FileErrorText(c.error), c.text) << c.error;
}
