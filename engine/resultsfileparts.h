#pragma once

#include "engine/racedata.h"

#include <cstddef>
#include <memory>
#include <string>

// The results text in the parts a save writes apart: what comes before the crossing rows and
// what comes after them, made while the race data is held, and the rows, made from a copy of
// what they take of it after it has been let go.
void AppendResultsHead(std::string &text, const CRaceData &race, int decoderType);
void AppendResultsTail(std::string &text, const CRaceData &race);

// What the results file's crossing rows take of the race data, copied while it is held into the
// room kept for a save (KeepRoomForResultsCopy): the log's fields and, apart, the racers. The
// log's copy reads nothing else of the race, so that it may run on a thread beside the one
// that holds the race data while that one reads the rest.
class ResultsRows
{
public:
    ResultsRows();
    ~ResultsRows();
    ResultsRows(const ResultsRows &) = delete;
    ResultsRows &operator=(const ResultsRows &) = delete;

    void TakeCrossings(const CRaceData &race);
    void TakeRacers(const CRaceData &race);
    std::size_t Count() const;
    // Makes what every row needs of the copy, once, before the rows are made; then Append may
    // be called from several threads at once.
    void MakeReady();
    // The rows of the copy's entries from one index to another, appended.
    void Append(std::string &text, std::size_t from, std::size_t to) const;

private:
    struct Copy;
    std::unique_ptr<Copy> m_copy;
};
