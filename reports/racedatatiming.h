#pragma once

#include "reports/crossingtexts.h"
#include "reports/racedatacopy.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// The TIMING section of a race-data document: a CROSS element for every listed crossing, racer
// after racer as the list shows them, each racer's in log order, written from the text cache,
// which holds each racer's crossings together, in pieces of a few hundred kilobytes.
class RaceDataTiming
{
public:
    RaceDataTiming(const RaceDataCopy &data, const CrossingTextCache &texts, bool live);

    // About the bytes the section takes, for a text that is to hold it whole.
    std::size_t RoomNeeded() const;
    void WriteTo(const std::function<void(std::string_view)> &sink) const;

private:
    // The texts of one element after the racer's opening; false when a text it needs was too
    // long for the cache's room.
    struct Pieces
    {
        char lapDigits[16];
        std::string_view lap, lapTime, speed, crossTime, closing;
    };
    bool MakePieces(const CrossingTextCache::Entry &entry, Pieces &pieces) const;
    std::string ElementApart(std::string_view opening, const CrossingTextCache::Entry &entry) const;

    const RaceDataCopy &m_data;
    const CrossingTextCache &m_texts;
    const bool m_live;
};
