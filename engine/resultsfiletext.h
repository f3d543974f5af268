#pragma once

#include "engine/crossingrowmarks.h"
#include "engine/racedata.h"

#include <cstdint>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// What begins the line of a crossing set aside. Such lines follow the notes rows, each one
// field (its numbers apart by blanks, no comma), which a reader of the layout that does not
// know them passes over: a notes row without text after its transponder adds nothing. Files of
// an earlier build have them among the crossing rows, the keyword a field of its own.
inline constexpr std::string_view kSetAsideRowKey = "Set Aside";

// The text of the results file and of the recovery file; the caller holds the race-data mutex.
// The results text builds the official list when it is empty.
std::string BuildResultsText(CRaceData &race, int decoderType);
// What the results text holds besides its crossing rows: everything before and after them,
// and what the rows take of the options; the caller holds the race-data mutex.
std::string ResultsTextBesideRows(const CRaceData &race, int decoderType);
// The recovery text carries the sequence counter and the sequence of the session's first
// crossing.
std::string BuildRecoveryText(const CRaceData &race, int decoderType, std::uint32_t sequence,
                              std::uint32_t firstSequence);

// The recovery text in its three parts, appended: everything before the crossing rows, the rows
// of the log's entries from one index to another, and everything after the rows.
void AppendRecoveryHead(std::string &text, const CRaceData &race, int decoderType, std::uint32_t sequence,
                        std::uint32_t firstSequence);
void AppendRecoveryRows(std::string &text, const CRaceData &race, std::size_t from, std::size_t to);
void AppendRecoveryTail(std::string &text, const CRaceData &race);

// What the recovery file's crossing rows take of the log, copied while the race data is held
// (Take), so that the rows of a whole file are made after it is let go.
class RecoveryRows
{
public:
    RecoveryRows();
    ~RecoveryRows();
    void Take(const CRaceData &race);
    std::size_t Count() const;
    // The rows of the copy's entries from one index to another, appended.
    void Append(std::string &text, std::size_t from, std::size_t to) const;

private:
    struct Copy;
    std::unique_ptr<Copy> m_copy;
};

// Makes room ahead of time, off the window's thread, for what a save copies of a log of that
// many crossings (see StartResultsFile), so that the save at STOP fills memory the process has
// had rather than asking the system for it page by page.
void KeepRoomForResultsCopy(std::size_t crossings);
// The room given back once the session is no longer timed and its saves have taken their
// copies: a stopped session's log holds no room beside it until timing makes one again.
void ReleaseRoomForResultsCopy();
