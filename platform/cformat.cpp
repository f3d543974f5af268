/*
 * Formats and parses text by two routes: FormatC switches the calling thread's locale around
 * vsnprintf, while the other functions pass the shared locale object to the C library's _l calls
 * and leave the thread's locale alone.
 */
#include "platform/cformat.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <locale.h>

namespace {

locale_t CLocale()
{
    // Made on the first call and kept until the process ends.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Switches the calling thread to the C locale for one formatting call.
class CLocaleScope
{
public:
    CLocaleScope() : m_previous(uselocale(CLocale())) {}
    ~CLocaleScope() { uselocale(m_previous); }

private:
    locale_t m_previous;
};

} // namespace

std::string FormatC(const char *format, ...)
{
    CLocaleScope scope;
    char small[256];
    va_list args;
    va_start(args, format);
    // The first vsnprintf uses up args, so a second pass needs a copy taken before it.
    va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    std::string text;
    if (needed < 0) {
        va_end(copy);
        return text;
    }
    // The count leaves out the terminator: 255 characters still fit in small, 256 need the second
    // pass.
    if (static_cast<size_t>(needed) < sizeof small) {
        text.assign(small, static_cast<size_t>(needed));
    } else {
        text.resize(static_cast<size_t>(needed) + 1);
        std::vsnprintf(text.data(), text.size(), format, copy);
        text.resize(static_cast<size_t>(needed));
    }
    va_end(copy);
    return text;
}

std::string FormatTimeC(const char *format, const struct tm &time)
{
    char buffer[256];
    const size_t length = strftime_l(buffer, sizeof buffer, format, &time, CLocale());
    return std::string(buffer, length);
}

bool ParseTimeC(const std::string &text, const char *format, struct tm &time)
{
    return strptime_l(text.c_str(), format, &time, CLocale()) != nullptr;
}

double ParseDoubleC(std::string_view text, size_t *used)
{
    // strtod_l needs a terminating null, which a view need not have.
    const std::string copy(text);
    char *end = nullptr;
    const double value = strtod_l(copy.c_str(), &end, CLocale());
    if (used)
        *used = static_cast<size_t>(end - copy.c_str());
    return value;
}
