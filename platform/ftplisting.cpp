/*
 * Reads the text of an FTP folder listing into typed entries and words the names that were left
 * out for display. Each line is tried as a Unix listing line, then as a DOS one; both readers
 * split off the leading columns and take the rest of the line as the name, so that blanks inside
 * it survive. A name that was read becomes an entry only if it is plain. The parser also remembers
 * what the previous line gave, because an unreadable line may be the continuation of a name.
 */
#include "platform/ftplisting.h"

#include "platform/cformat.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {

// The text is a view into the line, which has to outlive the token. The end is the index just past
// it, from where NameAfter takes the unsplit rest.
struct Token
{
    std::string_view text;
    std::size_t end = 0;
};

// Stops after the given number of tokens, so a long name is not split to its end.
std::vector<Token> Tokens(std::string_view line, std::size_t most)
{
    std::vector<Token> tokens;
    std::size_t at = 0;
    while (tokens.size() < most) {
        at = line.find_first_not_of(" \t", at);
        if (at == std::string_view::npos)
            break;
        const std::size_t end = std::min(line.find_first_of(" \t", at), line.size());
        tokens.push_back({line.substr(at, end - at), end});
        at = end;
    }
    return tokens;
}

bool AllDigits(std::string_view text)
{
    // Empty text is no number, which makes "10:" fail as a time.
    if (text.empty())
        return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

std::uint64_t Number(std::string_view digits)
{
    std::uint64_t value = 0;
    for (char c : digits) {
        // Stops before the multiplication could overflow: from 18446744073709551610 on, the result
        // is UINT64_MAX instead of a small wrapped value.
        if (value > (UINT64_MAX - 9) / 10)
            return UINT64_MAX;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

bool IsMonth(std::string_view text)
{
    static const std::array<const char *, 12> kMonths = {"jan", "feb", "mar", "apr", "may", "jun",
                                                        "jul", "aug", "sep", "oct", "nov", "dec"};
    if (text.size() != 3)
        return false;
    for (const char *month : kMonths) {
        bool same = true;
        for (std::size_t i = 0; i < 3; ++i)
            same = same && std::tolower(static_cast<unsigned char>(text[i])) == month[i];
        if (same)
            return true;
    }
    return false;
}

// "10:15" or a year.
bool IsTimeOrYear(std::string_view text)
{
    // Only the form is checked, not the range: "99:99" passes, while a year needs exactly four
    // digits.
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return text.size() == 4 && AllDigits(text);
    return AllDigits(text.substr(0, colon)) && AllDigits(text.substr(colon + 1));
}

// The rest of the line after the token, without the blanks that separate it.
std::string_view NameAfter(std::string_view line, const Token &token)
{
    const std::size_t start = line.find_first_not_of(' ', token.end);
    return start == std::string_view::npos ? std::string_view() : line.substr(start);
}

bool ReadUnixLine(std::string_view line, FtpEntry &entry)
{
    const std::vector<Token> tokens = Tokens(line, 9);
    // The first column is a type letter and nine permission characters, perhaps with a mark after
    // them. Eight tokens are enough for a line without a group: mode, links, owner, size, three
    // for the date, and the name.
    if (tokens.size() < 8 || tokens[0].text.size() < 10 ||
        std::string_view("-dlpscbD").find(tokens[0].text[0]) == std::string_view::npos)
        return false;
    // Owner and group come before the size; some servers leave out the group.
    for (std::size_t month = 4; month + 2 < tokens.size() && month <= 5; ++month) {
        // The month is the anchor, with the size just before it. In "-rw-r--r-- 1 u g 512 Jan 5
        // 10:15 a b.txt" index 4 holds 512, so index 5 is tried: the size is 512 and the name "a
        // b.txt".
        if (!IsMonth(tokens[month].text) || !AllDigits(tokens[month + 1].text) ||
            !IsTimeOrYear(tokens[month + 2].text) || !AllDigits(tokens[month - 1].text))
            continue;
        std::string_view name = NameAfter(line, tokens[month + 2]);
        const char kind = tokens[0].text[0];
        // "current -> v2" keeps "current". The line does not tell what the target is, so a link
        // gets the type Other.
        if (kind == 'l')
            name = name.substr(0, name.find(" -> "));
        entry.name = std::string(name);
        entry.type = kind == 'd' ? FtpEntryType::Folder
                     : kind == '-' ? FtpEntryType::File
                                   : FtpEntryType::Other;
        entry.size = Number(tokens[month - 1].text);
        return true;
    }
    return false;
}

bool ReadDosLine(std::string_view line, FtpEntry &entry)
{
    const std::vector<Token> tokens = Tokens(line, 3);
    if (tokens.size() < 3)
        return false;
    const std::string_view date = tokens[0].text;
    const std::string_view time = tokens[1].text;
    // Accepts "01-05-24" or "01-05-2024" with a time such as "10:15AM". The lengths are tested
    // before the characters are indexed.
    if ((date.size() != 8 && date.size() != 10) || date[2] != '-' || date[5] != '-' ||
        time.size() < 7 || time[2] != ':')
        return false;
    const bool folder = tokens[2].text == "<DIR>";
    if (!folder && !AllDigits(tokens[2].text))
        return false;
    entry.name = std::string(NameAfter(line, tokens[2]));
    entry.type = folder ? FtpEntryType::Folder : FtpEntryType::File;
    entry.size = folder ? 0 : Number(tokens[2].text);
    return true;
}

bool StartsWithTotal(std::string_view line)
{
    // The summary line, such as "total 48", names no entry.
    return line.substr(0, 6) == "total " && AllDigits(line.substr(6));
}

} // namespace

// Refuses ".." anywhere, so "a..b" is not plain either; this keeps out names that could lead to
// another folder.
bool IsPlainFtpName(std::string_view name)
{
    return !name.empty() && name.size() <= kMaxFtpNameLength &&
           name.find_first_of(std::string_view("/\\", 2)) == std::string_view::npos &&
           !HoldsControlCharacter(name) && name.find("..") == std::string_view::npos;
}

bool HoldsControlCharacter(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would
        // count as control characters; accented letters have to pass.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

FtpListing ParseFtpListing(std::string_view text)
{
    // The FTP library hands a listing over with every line break made a LF, a CR or LF inside
    // a name included. A line that cannot be read is then the rest of the name before it, so
    // both are left out as one name: what the first part names need not be there at all.
    FtpListing listing;
    // What the previous line gave, which decides where an unreadable line belongs. Nothing also
    // stands after a "." or ".." entry.
    enum class Last { Nothing, Entry, LeftOut } last = Last::Nothing;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t stop = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, stop - start);
        start = stop + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        FtpEntry entry;
        // A reader fills the entry only once the whole line fits its form, so a failed first try
        // leaves nothing behind for the second.
        if (!ReadUnixLine(line, entry) && !ReadDosLine(line, entry)) {
            if (last == Last::Entry) {
                // An entry "a" followed by the line "b" is withdrawn and reported as "a", LF, "b";
                // further unreadable lines are added to the same name.
                listing.leftOut.push_back(listing.entries.back().name + "\n" + std::string(line));
                listing.entries.pop_back();
                last = Last::LeftOut;
            } else if (last == Last::LeftOut) {
                listing.leftOut.back() += "\n" + std::string(line);
            } else if (line.find_first_not_of(" \t") != std::string_view::npos &&
                       !StartsWithTotal(line)) {
                // With no name before it, unreadable text is reported by itself. Blank lines and
                // the total are passed over only in this case; after a name they count as part of
                // it.
                listing.leftOut.emplace_back(line);
                last = Last::LeftOut;
            }
            continue;
        }
        last = Last::Nothing;
        if (entry.name == "." || entry.name == "..")
            continue;
        if (IsPlainFtpName(entry.name)) {
            listing.entries.push_back(std::move(entry));
            last = Last::Entry;
        } else {
            listing.leftOut.push_back(std::move(entry.name));
            last = Last::LeftOut;
        }
    }
    return listing;
}

std::string LeftOutNamesText(const std::vector<std::string> &names, std::size_t shown)
{
    constexpr std::size_t kShownLength = 60;
    std::string text;
    for (std::size_t i = 0; i < names.size() && i < shown; ++i) {
        std::string visible;
        // The cut is made on the raw bytes, before control characters are spelled out, so the
        // shown text can be longer than 60 characters.
        for (const char c : names[i].substr(0, kShownLength)) {
            const auto byte = static_cast<unsigned char>(c);
            if (c == '\r')
                visible += "<CR>";
            else if (c == '\n')
                visible += "<LF>";
            else if (byte < 0x20 || byte == 0x7F)
                visible += FormatC("<%02X>", byte);
            else
                visible += c;
        }
        if (names[i].size() > kShownLength)
            visible += "...";
        text += "\"" + visible + "\"\r\n";
    }
    // Five names with three shown end in "and 2 more."; no names at all give an empty text.
    if (names.size() > shown)
        text += FormatC("and %zu more.\r\n", names.size() - shown);
    return text;
}
