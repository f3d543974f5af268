#pragma once

#include "engine/racedata.h"
#include "platform/messagebox.h"

#include <cstdint>
#include <string>

// The race-data document: the session's name, mode and flag, the leader's lap and the laps to
// go, the time remaining, one entry per racer of the display list, and optionally every
// crossing of those racers. Two versions come from the same rules: the live file
// "racedata.xml" in the web data folder, which the web page set reads, and the feed text that
// the FTP feed sends. Both copy what they write while holding the race-data mutex (waiting
// without a limit), format it after releasing it and read no window, so the feed can build
// its text on its own thread and the live file be written on another.

enum class RaceDataVersion
{
    LiveFile, // any last crossing; gap to the first racer shown; "PrecisionXML"; "WriteXmlTimes"
    FeedText, // last counted crossing; gap to the leader; "Precision"; "WriteFtpXmlTimes"
};

// What a document takes besides the race data: the options that shape it, the decoder's tick
// rate and the text the time-remaining display shows. Copied on the thread that asks for the
// document (the window's), and handed to it, so that a document built on a worker reads
// nothing that the window can change while it is built.
struct RaceDataOptions
{
    unsigned precision = 3;      // "PrecisionXML" for the live file, "Precision" for the feed
    bool crossingTimes = false;  // "WriteXmlTimes" for the live file, "WriteFtpXmlTimes" for the feed
    bool showManualTimes = false; // "ShowManualTimes"
    std::uint32_t ticksPerSecond = 65536;
    std::string timeRemaining;

    // As they stand now.
    static RaceDataOptions Current(RaceDataVersion version);
};

// What a rewrite of the live file takes: whether the live web data is on ("ExportXML"), the web
// data folder ("SaveWebPath") and the document's options.
struct LiveRaceDataOptions
{
    bool on = false;
    std::string folder;
    RaceDataOptions document;

    // As they stand now.
    static LiveRaceDataOptions Current(const CRaceData &race);
};

// Appends the document of the version to the text.
void AppendRaceDataXml(std::string &text, RaceDataVersion version, CRaceData &race,
                       const RaceDataOptions &options);
// The same with the options as they stand, for a caller on the thread that sets them.
void AppendRaceDataXml(std::string &text, RaceDataVersion version, CRaceData &race);

// The feed text with the options as they stand, appended to the text given (the caller passes
// an empty one).
void BuildRaceDataXml(std::string &text, CRaceData &race);

// Rewrites "racedata.xml" in the web data folder when the live web data is on and the folder is
// set; otherwise does nothing. The new file replaces the old one whole, so that a web reader
// never sees it partly written. A failure leaves the old file and is told through the notice
// given (once, until a rewrite succeeds again: the web pages would go stale unnoticed); the
// next second tries again. True when the file was written.
bool WriteLiveRaceData(CRaceData &race, const LiveRaceDataOptions &options,
                       FailureNotice *notice = nullptr);
// The same with the options as they stand, for a caller on the thread that sets them.
bool WriteLiveRaceData(CRaceData &race, FailureNotice *notice = nullptr);

// The live file's document written to the path, whether the live web data is on or not; 0 or
// the errno value.
int WriteLiveRaceDataTo(const std::string &path, CRaceData &race,
                        const RaceDataOptions &options = RaceDataOptions::Current(RaceDataVersion::LiveFile));
