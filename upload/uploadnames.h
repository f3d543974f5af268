#pragma once

#include <string>

// The names the results upload gives and reads: the event folders on the upload server, the
// race files in them and the rows the dialogs show for both. Texts are Latin-1 bytes.

// Letters made capitals as the operator's system shows them (ASCII and the Latin-1 letters).
std::string UpperLatin1(std::string text);
bool EqualNoCaseLatin1(const std::string &a, const std::string &b);

// A day of the calendar.
struct EventDate
{
    int year = 0;
    int month = 0;
    int day = 0;
};

// "YYYY-MM-DD", a day that exists; false otherwise.
bool ParseEventDate(const std::string &text, EventDate &date);

// The folder of an event on the server: its start date as "%m-%d-%Y " followed by the name,
// trimmed of blanks and in capitals ("03-02-2024 SPRING"). An empty name gives the date and
// the blank alone.
std::string EventFolderName(const EventDate &date, const std::string &name);

// Why the text cannot name an event folder or a race file on the server: it would end an FTP
// command (CR, LF, NUL), holds another control character, could leave the folder it is meant
// for ("/", "\\" or ".."), or is
// longer than a folder's name can be. Empty when it can. An event's name as entered may be
// empty; a folder's or a file's name may not.
std::string EventNameProblem(const std::string &name);
std::string RemoteNameProblem(const std::string &name);

// The row the race list shows for a file of an event folder: the name in capitals up to its
// ".XML", or else its ".PDF" ("heat.xml.bak" is "HEAT"); empty when the name holds neither, or
// holds it at its start.
std::string RaceRowOfRemoteFile(const std::string &fileName);
