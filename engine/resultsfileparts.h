#pragma once

#include "engine/racedata.h"
#include "engine/savedcrossings.h"

#include <cstddef>
#include <memory>
#include <string>

// The results text in the parts a save writes apart: what comes before the crossing rows and
// what comes after them, made while the race data is held, and the rows, made from a copy of
// what they take of it after it has been let go.
void AppendResultsHead(std::string &text, const CRaceData &race, int decoderType);
void AppendResultsTail(std::string &text, const CRaceData &race);

// What the results file's crossing rows take of the race data: the save's copy of the log
// (SavedCrossings) and, copied while the race data is held, the racers and the lap numbering.
class ResultsRows
{
public:
    ResultsRows();
    ~ResultsRows();
    ResultsRows(const ResultsRows &) = delete;
    ResultsRows &operator=(const ResultsRows &) = delete;

    void TakeCrossings(std::shared_ptr<const SavedCrossings> crossings);
    void TakeRacers(const CRaceData &race);
    std::size_t Count() const;
    // Makes what every row needs of the copy, once, before the rows are made; then Append may
    // be called from several threads at once.
    void MakeReady();
    // The rows of the copy's entries from one index to another, appended.
    void Append(std::string &text, std::size_t from, std::size_t to) const;
    // Lets the copy go once every row is made: the room it lies in is kept for the next save.
    void Release();

private:
    struct Copy;
    std::unique_ptr<Copy> m_copy;
};
