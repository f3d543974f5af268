// The time and number texts are made without printf and strtod; every text must be the one the
// C library's "%.*f", strtoll, strtod, localtime and strftime gave, byte for byte, for the
// values a session produces (decoder ticks at both tick rates, laps, speeds, ties of the
// rounding) and for those it should never produce (negatives, huge values, infinities, NaN),
// in time zones with daylight saving, with half-hour offsets and with half-hour changes.

#include "engine/texthelpers.h"
#include "platform/cformat.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

// The texts as the C library made them.
struct PrintfTexts
{
    // Rounds the magnitude once, as text, and takes hours, minutes and seconds from the rounded
    // digits, so a carry reaches every field: 59.9996 at precision 3 becomes "60.000" and then
    // "01:00.000", never a seconds field of 60.
    static std::string Split(double seconds, unsigned precision, bool hms)
    {
        // Any precision above 4 falls back to three decimals.
        const int decimals = precision <= 4 ? static_cast<int>(precision) : 3;
        // The sign comes from the value before rounding: -0.0005 at precision 0 gives "-00", while
        // -0.0 does not compare below zero and gets no sign.
        const bool negative = seconds < 0.0;
        const std::string rounded = FormatC("%.*f", decimals, std::fabs(seconds));
        const auto point = rounded.find('.');
        // strtoll stops at the largest long long, so 9.3e18 and 1e300 still give a defined text.
        const long long whole = std::strtoll(rounded.substr(0, point).c_str(), nullptr, 10);
        const long long hours = whole / 3600;
        const int minutes = static_cast<int>((whole % 3600) / 60);
        std::string secondsText = FormatC("%02lli", whole % 60);
        if (point != std::string::npos)
            secondsText += rounded.substr(point);
        if (hms)
            return FormatC(negative ? "-%02lli:%02i:%s" : "%02lli:%02i:%s", hours, minutes, secondsText.c_str());
        std::string text = negative ? "-" : "";
        if (hours > 0)
            text += FormatC("%02lli:", hours);
        // Once hours are shown the minutes must be too, even when 0: 3600 s reads "01:00:00" at
        // precision 0, not "01:00".
        if (minutes > 0 || hours > 0)
            text += FormatC("%02i:", minutes);
        return text + secondsText;
    }

    // Shifts the decoder time to the zone, rounds it as text, formats the whole seconds as a date
    // and appends the fraction's digits as they were rounded. The correction is in days.
    static std::string Clock(double decoderSeconds, int decimals, bool localTime, double correction,
                             const char *format)
    {
        constexpr std::time_t kEpoch2000 = 946684800;
        double value = decoderSeconds;
        if (localTime) {
            const auto instant = kEpoch2000 + static_cast<std::time_t>(std::floor(decoderSeconds));
            struct tm local {};
            localtime_r(&instant, &local);
            // tm_gmtoff counts seconds east of UTC, the bias whole minutes west of it: at +5:30 it
            // is 19800, the bias -330, and the value grows by 19800.
            value -= 60.0 * static_cast<int>(-local.tm_gmtoff / 60);
        }
        double rounded = 0.0;
        std::string fraction;
        if (decimals >= 0 && decimals <= 4) {
            // Rounding comes before the split, so that 59.9996 at three decimals gives second 60
            // with ".000" and the carry reaches the clock.
            const std::string text = FormatC("%.*f", decimals, value);
            rounded = ParseDoubleC(text);
            const auto point = text.find('.');
            if (point != std::string::npos)
                fraction = text.substr(point);
        } else if (decimals > 0) {
            // Past four decimals the value is not used at all: rounded stays 0, so without a
            // correction the clock reads midnight of 1 January 2000, followed by as many zeros as
            // were asked for.
            fraction = FormatC("%.*f", decimals, 0.0).substr(1);
        }
        const double shown = std::floor(rounded) - correction * 86400.0;
        const std::time_t at = kEpoch2000 + static_cast<std::time_t>(std::llround(shown));
        struct tm parts {};
        // The zone's offset is already in the value; localtime_r here would apply it twice.
        gmtime_r(&at, &parts);
        return FormatTimeC(format, parts) + fraction;
    }

    static double Round(double value, int precision)
    {
        // Outside 0 to 4 the result is 0, whatever the value.
        if (precision < 0 || precision > 4)
            return 0.0;
        return ParseDoubleC(FormatC("%.*f", precision, value));
    }

    // Minutes, two digits of seconds and four of ten-thousandths, the last of them always 0:
    // 83.456 s gives "1234560". From ten minutes on the text grows past seven characters.
    static std::string LapTime7(double seconds)
    {
        if (seconds < 0.0)
            return "0000000";
        const std::string rounded = FormatC("%.3f", seconds);
        const auto point = rounded.find('.');
        const long long whole = std::strtoll(rounded.substr(0, point).c_str(), nullptr, 10);
        // Infinity and NaN have no point: npos + 1 wraps to 0, both conversions read letters as 0,
        // and the text is "0000000".
        const int thousandths = std::atoi(rounded.substr(point + 1).c_str());
        return FormatC("%01lli%02i%04i", whole / 60, static_cast<int>(whole % 60), thousandths * 10);
    }
};

// Seconds as a session has them: ticks at 65536 and at 16000 a second, and the ties of the
// rounding to each precision (an odd number of half-thousandths, half-tenths...).
std::vector<double> SessionSeconds()
{
    std::vector<double> values = {0.0, -0.0, 0.0005, 0.0015, 0.0625, 0.03125, 59.9995, 59.99949,
                                  3599.9995, 86399.9995, 1.5, 2.5, 0.125, 0.375, 1e-9, -0.0005,
                                  -1.5, -59.9995, -3600.0, 1e15, 9.3e18, 1e300, -1e300};
    // A fixed seed gives the same values on every run, so a failure can be repeated.
    std::mt19937_64 random(11);
    for (int i = 0; i < 20000; ++i) {
        // 46 bits of ticks are 2^30 seconds at 65536 a second, about 34 years, and a double holds
        // each such time exactly.
        const auto ticks = static_cast<std::int64_t>(random() % (std::uint64_t(1) << 46));
        values.push_back(static_cast<double>(ticks) / 65536.0);
        values.push_back(static_cast<double>(ticks % 100000000) / 16000.0);
        values.push_back(static_cast<double>(random() % 200000) / 65536.0);
        // Steps of half a thousandth plus a quarter of one put a 5 in the fifth decimal, next to
        // the tie at four decimals.
        values.push_back(static_cast<double>(random() % 4000) / 2000.0 + 0.00025);
    }
    return values;
}

TEST(NumberTexts, ElapsedTimesAreThoseOfPrintf)
{
    const std::vector<double> values = SessionSeconds();
    for (unsigned precision : {0u, 1u, 2u, 3u, 4u, 7u}) {
        for (double seconds : values) {
            ASSERT_EQ(FormatElapsed(seconds, precision), PrintfTexts::Split(seconds, precision, false))
                << seconds << " at " << precision;
            ASSERT_EQ(FormatElapsedHms(seconds, precision), PrintfTexts::Split(seconds, precision, true))
                << seconds << " at " << precision;
        }
    }
}

TEST(NumberTexts, RoundingSpeedsAndLapFieldsAreThoseOfPrintf)
{
    std::vector<double> values = SessionSeconds();
    for (double special : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()})
        values.push_back(special);
    for (double value : values) {
        for (int precision = -1; precision <= 5; ++precision) {
            const double expected = PrintfTexts::Round(value, precision);
            const double got = RoundToPrecision(value, precision);
            // NaN equals nothing, itself included, so two NaNs are accepted explicitly. The
            // comparison does not tell 0.0 from -0.0.
            ASSERT_TRUE((std::isnan(expected) && std::isnan(got)) || expected == got)
                << value << " at " << precision;
        }
        ASSERT_EQ(FormatFixed(value, 3), FormatC("%.3f", value)) << value;
        ASSERT_EQ(FormatFixed(value, 7), FormatC("%.7f", value)) << value;
        ASSERT_EQ(FormatLapTime7(value), PrintfTexts::LapTime7(value)) << value;
    }
}

// Runs each test with TZ set to the parameter. The variable belongs to the whole process, so it is
// put back for the tests that follow.
class NumberTextsInZone : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        // Copied into a string, because the setenv below may invalidate the text getenv points to.
        if (const char *zone = std::getenv("TZ"))
            m_saved = zone;
        setenv("TZ", GetParam(), 1);
        // localtime_r need not look at TZ again by itself, so each change of the variable is
        // followed by tzset.
        tzset();
    }
    void TearDown() override
    {
        if (m_saved)
            setenv("TZ", m_saved->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Empty when TZ was not set, which is restored by unsetting it and not by an empty value.
    std::optional<std::string> m_saved;
};

INSTANTIATE_TEST_SUITE_P(Zones, NumberTextsInZone,
                         ::testing::Values("UTC", "Europe/Berlin", "America/St_Johns", "Asia/Kolkata",
                                           "Australia/Lord_Howe", "Pacific/Chatham"));

// Decoder clocks every quarter of an hour through 2024 and 2025 (on both sides of every change,
// which comes on the hour or the half hour), and of random instants, as the crossing times of the race-data documents and the panes show them.
TEST_P(NumberTextsInZone, ClockTextsAreThoseOfTheCLibrary)
{
    constexpr double kEpoch2000 = 946684800.0;
    std::vector<double> instants;
    for (int year : {2024, 2025}) {
        struct tm start {};
        start.tm_year = year - 1900;
        // Day 1 has to be given: a zeroed tm_mday means the last day of the month before.
        start.tm_mday = 1;
        const double first = static_cast<double>(timegm(&start)) - kEpoch2000;
        // 366 days cover the leap year 2024 and run a day past the end of 2025. The three extra
        // ticks a step keep the fraction moving instead of testing whole seconds only.
        for (double at = first; at < first + 366.0 * 86400.0; at += 900.0 + 3.0 / 65536.0)
            instants.push_back(at);
    }
    std::mt19937_64 random(5);
    for (int i = 0; i < 5000; ++i)
        instants.push_back(static_cast<double>(random() % (std::uint64_t(1) << 46)) / 65536.0);
    // One object serves all the instants, including the random ones that jump between years, so an
    // offset wrongly carried over from an earlier call would show. The calls further down pass
    // none.
    TimeZoneBiases biases;
    for (double at : instants) {
        for (int decimals : {3, 0}) {
            ASSERT_EQ(FormatDecoderClock(at, decimals, true, 0.0, "%H:%M:%S", biases),
                      PrintfTexts::Clock(at, decimals, true, 0.0, "%H:%M:%S"))
                << at;
        }
        // A correction of 0.25 days takes six hours off the clock and leaves the fraction alone.
        ASSERT_EQ(FormatDecoderClock(at, 3, true, 0.25, "%H:%M:%S"),
                  PrintfTexts::Clock(at, 3, true, 0.25, "%H:%M:%S"))
            << at;
        ASSERT_EQ(FormatDecoderClock(at, 2, false, 0.0, "%Y-%b-%d %H:%M:%S"),
                  PrintfTexts::Clock(at, 2, false, 0.0, "%Y-%b-%d %H:%M:%S"))
            << at;
        // Six decimals are past the limit of four, so this pins the midnight text with its six
        // zeros.
        ASSERT_EQ(FormatDecoderClock(at, 6, true, 0.0, "%H:%M:%S"),
                  PrintfTexts::Clock(at, 6, true, 0.0, "%H:%M:%S"))
            << at;
    }
}

} // namespace
