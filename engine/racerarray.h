#pragma once

#include "engine/racerlist.h"

#include <cstddef>

// A growable array of racers (the qualifying order), addressed by index. Records are held by
// value; as in a racer list, each racer keeps his place when others move, so that the order is
// kept by moving one racer rather than by shifting every record after him.
class RacerArray : public RacerList
{
public:
    std::size_t GetSize() const { return GetCount(); }
    void Add(const RacerRecord &racer) { AddTail(racer); }

    using RacerList::GetAt;
    using RacerList::SetAt;
    RacerRecord GetAt(std::size_t index) const { return (*this)[index]; }
    void SetAt(std::size_t index, const RacerRecord &racer) { SetAt(FindIndex(index), racer); }
};
