#pragma once

#include "reports/crossingtexts.h"
#include "reports/racedatacopy.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// The TIMING section of a race-data document: a CROSS element for every listed crossing, racer
// after racer as the list shows them, each racer's in log order. The costly texts of each
// crossing are kept in the text cache; the elements are put together from them as they are
// written, in pieces of a bounded size, so that no copy of the section is held in between.
class RaceDataTiming
{
public:
    // Measures the elements of the crossings given to the cache since it last measured them.
    RaceDataTiming(const RaceDataCopy &data, CrossingTextCache &texts, bool live);

    // The bytes the section takes.
    std::size_t Size() const;
    void WriteTo(const std::function<void(std::string_view)> &sink) const;

private:
    // The texts of one element after the racer's opening; a text too long for the cache's room
    // is made into its spill.
    struct Pieces
    {
        char lapDigits[16];
        std::string lapTimeSpill, speedSpill, crossTimeSpill;
        std::string_view lap, lapTime, speed, crossTime, closing;

        std::size_t Length(std::string_view opening) const;
        // Writes the element at the place given, which has room for its length; its end.
        char *Put(char *at, std::string_view opening) const;
    };
    void MakePieces(const CrossingTextCache::Entry &entry, Pieces &pieces) const;

    const RaceDataCopy &m_data;
    const CrossingTextCache &m_texts;
    const bool m_live;
};
