#pragma once

#include "engine/racerrecord.h"

#include <cstddef>
#include <vector>

// A growable array of racers (the qualifying order). Records are held by value.
class RacerArray
{
public:
    std::size_t GetSize() const { return m_racers.size(); }
    bool IsEmpty() const { return m_racers.empty(); }
    void RemoveAll() { m_racers.clear(); }
    void Add(const RacerRecord &racer) { m_racers.push_back(racer); }

    RacerRecord GetAt(std::size_t index) const { return m_racers[index]; }
    void SetAt(std::size_t index, const RacerRecord &racer) { m_racers[index] = racer; }
    const RacerRecord &operator[](std::size_t index) const { return m_racers[index]; }
    RacerRecord &operator[](std::size_t index) { return m_racers[index]; }

    std::vector<RacerRecord>::const_iterator begin() const { return m_racers.begin(); }
    std::vector<RacerRecord>::const_iterator end() const { return m_racers.end(); }
    std::vector<RacerRecord>::iterator begin() { return m_racers.begin(); }
    std::vector<RacerRecord>::iterator end() { return m_racers.end(); }

private:
    std::vector<RacerRecord> m_racers;
};
