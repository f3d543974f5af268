#pragma once

#include "engine/racedata.h"
#include "platform/messagebox.h"

#include <string>

// The race-data document: the session's name, mode and flag, the leader's lap and the laps to
// go, the time remaining, one entry per racer of the display list, and optionally every
// crossing of those racers. Two versions come from the same rules: the live file
// "racedata.xml" in the web data folder, which the web page set reads, and the feed text that
// the FTP feed sends. Both copy what they write while holding the race-data mutex (waiting
// without a limit), format it after releasing it and read no window, so the feed can build
// its text on its own thread.

enum class RaceDataVersion
{
    LiveFile, // any last crossing; gap to the first racer shown; "PrecisionXML"; "WriteXmlTimes"
    FeedText, // last counted crossing; gap to the leader; "Precision"; "WriteFtpXmlTimes"
};

// Appends the document of the version to the text.
void AppendRaceDataXml(std::string &text, RaceDataVersion version, CRaceData &race);

// The feed text, appended to the text given (the caller passes an empty one).
void BuildRaceDataXml(std::string &text, CRaceData &race);

// Rewrites "racedata.xml" in the web data folder ("SaveWebPath") when the live web data is on
// ("ExportXML") and the folder is set; otherwise does nothing. The new file replaces the old
// one whole, so that a web reader never sees it partly written. A failure leaves the old file
// and is told through the notice given (once, until a rewrite succeeds again: the web pages
// would go stale unnoticed); the next second tries again. True when the file was written.
bool WriteLiveRaceData(CRaceData &race, FailureNotice *notice = nullptr);

// The live file's document written to the path, whatever the options; 0 or the errno value.
int WriteLiveRaceDataTo(const std::string &path, CRaceData &race);
