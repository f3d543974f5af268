#pragma once

#include "reports/crossingtexts.h"
#include "reports/racedatacopy.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// The TIMING section of a race-data document: a CROSS element for every listed crossing, racer
// after racer as the list shows them, each racer's in log order. The elements are kept in the
// text cache, each racer's together, and made again only where a crossing changed, so that the
// section is written with one copy a racer.
class RaceDataTiming
{
public:
    // Makes the elements of the crossings given to the cache since it last made them.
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
    };
    void MakePieces(const CrossingTextCache::Entry &entry, Pieces &pieces) const;
    void AppendElement(std::string_view opening, const CrossingTextCache::Entry &entry, std::string &elements) const;

    const RaceDataCopy &m_data;
    const CrossingTextCache &m_texts;
    const bool m_live;
};
