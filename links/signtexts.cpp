/*
 * Builds the time and name texts of the scoreboard records and finds which place on the board a
 * finished record fills. The clock is cut out of the hh:mm:ss.fff text and the qualifying time out
 * of the short text, so both depend on the fixed character positions of those texts.
 */
#include "links/signtexts.h"

#include "engine/texthelpers.h"
#include "platform/cformat.h"

#include <algorithm>
#include <cmath>

std::string SignFieldText(const std::string &text, bool quoted)
{
    std::string clean;
    clean.reserve(text.size());
    for (const char c : text) {
        // As a signed char, a byte from 0x80 up would compare below 0x20 and be dropped.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || (quoted && c == '"'))
            continue;
        clean += c;
    }
    return clean;
}

std::string SignHmsText(double seconds)
{
    return FormatElapsedHms(seconds, 3);
}

std::string SignShortText(double seconds)
{
    return FormatElapsed(seconds, 3);
}

std::string SignSecondsAndThousandths(double seconds)
{
    // The short text always ends in "ss.fff".
    const std::string text = SignShortText(seconds);
    return text.substr(text.size() - 6, 2) + ":" + text.substr(text.size() - 3);
}

std::string SignHundredthsText(double seconds)
{
    std::string text = FormatC("%2.2f", seconds);
    std::erase(text, '.');
    return text;
}

std::string SignClockText(double seconds)
{
    // The range is chosen on the value as the text rounds it, so that 3599.9999 s reads 60:00
    // and not 00:00.
    const double shown = std::max(0.0, RoundToPrecision(seconds, 3));
    const std::string hms = SignHmsText(shown);
    // 5999 s still reads "99:59"; 6000 s would need a sixth character and reads "01:40" instead.
    if (shown > 5999.0)
        return hms.substr(0, 5);
    if (shown >= 3600.0) {
        const auto whole = static_cast<long long>(std::floor(shown));
        return FormatC("%02lli:%02lli", whole / 60, whole % 60);
    }
    // "hh:mm:ss.fff" without its hours and its fraction.
    return hms.substr(3, 5);
}

std::string_view SignRecordSlot(std::string_view record)
{
    for (const std::string_view whole : {"$F,", "#L,", "#T,", "#C,"})
        if (record.starts_with(whole))
            return whole;
    for (const std::string_view rows : {"$SR,", "$SP,", "$G,", "#P,"}) {
        if (!record.starts_with(rows))
            continue;
        std::size_t end = rows.size();
        while (end < record.size() && record[end] >= '0' && record[end] <= '9')
            ++end;
        if (end == rows.size() || end == record.size() || record[end] != ',')
            return {};
        // The closing comma belongs to the slot, so "$SR,1," and "$SR,12," stay apart. This view
        // points into the record and must not outlive it.
        return record.substr(0, end + 1);
    }
    return {};
}
