#pragma once

#include "engine/crossingrecord.h"
#include "engine/racedata.h"
#include "engine/resultsfiles.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A results or recovery file taken apart line by line, before anything of it reaches the race
// data store: the reader parses without holding the race-data mutex and then applies what it
// found under it in one short hold. Parsing takes time linear in the file's size.
struct ParsedResultsFile
{
    struct ClassLine
    {
        std::string name;
        bool qualify = false;
    };
    struct StandingsRow
    {
        std::string carNo;
        std::int32_t txId = 0;
        std::string lastName;
        std::string firstName;
        std::int32_t adjust = 0;
        std::string misc;
        std::int64_t qualifyTime = 0;
    };
    struct OfficialRow
    {
        std::string carNo;
        std::int32_t txId = 0;
        std::string fullName;
        std::int32_t adjust = 0;
        std::string misc;
    };
    struct NotesRow
    {
        std::int32_t txId = 0;
        // The note's lines, which the writer joined with commas.
        std::vector<std::string> pieces;
    };

    // No line of the decoder type: 16000 ticks a second.
    bool zarnTicks = false;
    std::optional<std::uint32_t> sequence;
    // On the sequence line of a recovery file that keeps them.
    std::optional<RecoveryMarks> marks;
    std::optional<ClassLine> classLine;
    // Present when the file has a time line (a date that does not parse stays invalid).
    std::optional<RaceDateTime> raceDate;
    // "Elapsed", "StartTime", "StartTimeDec", "FinishTime" in that order.
    std::array<std::optional<double>, 4> times;
    std::vector<StandingsRow> standings;
    std::vector<OfficialRow> official;
    CrossingArray crossings;
    // The crossings set aside, each with the index of the log's entry it would stand before.
    std::vector<SetAsideCrossings::Entry> setAside;
    // The racers' backup transponders as the log's crossings read by them tell them: the
    // primary transponder of each and the backup, once each.
    std::vector<std::pair<std::int32_t, std::int32_t>> backupReads;
    // The flag keys of the session (FlagTimeline), in their order.
    std::vector<FlagTimeline::Entry> keys;
    std::vector<NotesRow> notes;
    // The file reached the notes header, as every file the system writes does; a file cut
    // short before it is read as far as it goes (its last line only when it is whole).
    bool complete = false;
    // Rows left out because they cannot be a crossing or a racer: their transponder is 0 (the
    // id of no racer), -1, or no whole number of 32 bits, as no writer of the file puts it.
    std::size_t refusedRows = 0;
};

// False, leaving the result empty, when the text does not begin (after an optional UTF-8
// byte-order mark) with a line of the results layout: one of its header keywords or the
// standings header.
bool ParseResultsFile(std::string_view text, ParsedResultsFile &parsed);

// The header lines only, as ParseResultsFile reads them; the sections are left empty.
bool ParseResultsHead(std::string_view text, ParsedResultsFile &parsed);
