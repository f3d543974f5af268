/*
 * Builds, checks and compares the names used on the upload server, working on text alone without
 * files or a connection. Capitals are made byte by byte, so a text keeps its length and the length
 * limits can be checked on either form. The two problem functions share the character and length
 * checks and return the first problem found as a message, empty meaning the name is usable.
 */
#include "upload/uploadnames.h"

#include "engine/texthelpers.h"
#include "platform/cformat.h"
#include "platform/ftplisting.h"


namespace {

// Latin-1's small letters run from 0xE0 to 0xFE (0xF7 is the division sign); ASCII's from 'a'.
char UpperLatin1(char c)
{
    // Plain char may be signed, which would make the Latin-1 letters negative and fail the range
    // tests.
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'a' && byte <= 'z') || (byte >= 0xE0 && byte <= 0xFE && byte != 0xF7))
        return static_cast<char>(byte - 0x20);
    return c;
}

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be 1 to 12, as it indexes the table unchecked.
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

} // namespace

std::string UpperLatin1(std::string text)
{
    for (char &c : text)
        c = UpperLatin1(c);
    return text;
}

bool EqualNoCaseLatin1(const std::string &a, const std::string &b)
{
    return a.size() == b.size() && UpperLatin1(a) == UpperLatin1(b);
}

bool ParseEventDate(const std::string &text, EventDate &date)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    // With digits proven here, std::stoi below can neither throw nor accept a sign or a blank, as
    // in "+1".
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9')
            return false;
    const auto number = [&text](std::size_t from, std::size_t count) {
        return std::stoi(text.substr(from, count));
    };
    EventDate parsed{number(0, 4), number(5, 2), number(8, 2)};
    // The month is tested before DaysInMonth uses it. "2024-02-29" passes, "2023-02-29" does not.
    if (parsed.year < 1 || parsed.month < 1 || parsed.month > 12 || parsed.day < 1 ||
        parsed.day > DaysInMonth(parsed.year, parsed.month))
        return false;
    // Written only on success, so a refused text leaves the caller's date unchanged.
    date = parsed;
    return true;
}

std::string EventFolderName(const EventDate &date, const std::string &name)
{
    return FormatC("%02d-%02d-%04d ", date.month, date.day, date.year) +
           UpperLatin1(TrimmedText(name));
}

namespace {

// What in the name could end an FTP command, reach a screen or a file as a control character,
// or lead out of the folder it is meant for.
std::string CharactersProblem(const std::string &name)
{
    // The explicit length 3 keeps the NUL in the search set. This test precedes the general
    // control character test so that its more exact message is given.
    if (name.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
        return "The name holds a line break or a NUL character.";
    if (HoldsControlCharacter(name))
        return "The name holds a control character.";
    if (name.find('/') != std::string::npos)
        return "The name holds a \"/\".";
    if (name.find('\\') != std::string::npos)
        return "The name holds a \"\\\".";
    // Refused anywhere in the name, so "A..B" fails too.
    if (name.find("..") != std::string::npos)
        return "The name holds \"..\".";
    return {};
}

std::string LengthProblem(std::size_t length, std::size_t most)
{
    return length > most ? FormatC("The name is longer than %zu characters.", most) : std::string();
}

} // namespace

std::string EventNameProblem(const std::string &name)
{
    const std::string problem = CharactersProblem(name);
    // The folder's name is the date, a blank and the name.
    const std::size_t datePart = EventFolderName({2000, 1, 1}, "").size();
    // The characters are checked in the name as entered, the length after trimming, as the folder
    // will hold it.
    return !problem.empty() ? problem
                            : LengthProblem(UpperLatin1(TrimmedText(name)).size(),
                                            kMaxFtpNameLength - datePart);
}

std::string RemoteNameProblem(const std::string &name)
{
    if (name.empty())
        return "No name was given.";
    // "." would pass the character checks, so it is caught here.
    if (name == "." || name == "..")
        return "\"" + name + "\" names no event or race.";
    const std::string problem = CharactersProblem(name);
    return !problem.empty() ? problem : LengthProblem(name.size(), kMaxFtpNameLength);
}

std::string RaceRowOfRemoteFile(const std::string &fileName)
{
    const std::string upper = UpperLatin1(fileName);
    std::size_t found = upper.find(".XML");
    if (found == std::string::npos)
        found = upper.find(".PDF");
    // A ".XML" at the start gives no row even when ".PDF" follows: ".xml.pdf" is empty, while
    // "a.pdf.xml" gives "A.PDF".
    if (found == std::string::npos || found == 0)
        return {};
    return upper.substr(0, found);
}
