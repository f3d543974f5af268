/*
 * Turns the leading part of a text into a number, and seconds into ticks. DecimalPrefix measures
 * how many characters form a plain decimal number, and just that part goes to ParseDoubleC. Both
 * conversions to an integer type clamp the value as a double first.
 */
#include "backoffice/assignnumbers.h"

#include "engine/options.h"
#include "platform/cformat.h"

#include <cmath>
#include <limits>

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The length of the leading "[blanks][sign]digits[.digits]" of the text, 0 when there is no digit.
std::size_t DecimalPrefix(const std::string &text, bool withFraction)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    const std::size_t digitsFrom = i;
    while (i < text.size() && IsDigit(text[i]))
        ++i;
    std::size_t digits = i - digitsFrom;
    if (withFraction && i < text.size() && text[i] == '.') {
        const std::size_t fractionFrom = ++i;
        while (i < text.size() && IsDigit(text[i]))
            ++i;
        digits += i - fractionFrom;
    }
    // Blanks or a sign without digits count as nothing. For " 12.5kg" the result is 5 with the
    // fraction and 3 without it.
    return digits == 0 ? 0 : i;
}

} // namespace

std::int32_t LeadingWholeNumber(const std::string &text)
{
    const std::size_t length = DecimalPrefix(text, false);
    if (length == 0)
        return 0;
    const double value = ParseDoubleC(std::string_view(text).substr(0, length));
    constexpr double low = std::numeric_limits<std::int32_t>::min();
    constexpr double high = std::numeric_limits<std::int32_t>::max();
    // Casting a double outside the target range is undefined, so the clamp comes first: 3000000000
    // gives 2147483647.
    return static_cast<std::int32_t>(std::fmax(low, std::fmin(high, value)));
}

double LeadingDecimal(const std::string &text)
{
    const std::size_t length = DecimalPrefix(text, true);
    return length == 0 ? 0.0 : ParseDoubleC(std::string_view(text).substr(0, length));
}

std::int64_t SecondsToTicks(double seconds)
{
    const double ticks = std::trunc(seconds * g_TicksPerSecond);
    // Just under 2 to the 63rd (about 9.22e18), so the clamped value fits the cast.
    constexpr double limit = 9.0e18;
    return static_cast<std::int64_t>(std::fmax(-limit, std::fmin(limit, ticks)));
}
