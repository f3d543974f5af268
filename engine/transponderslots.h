#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Dense slots 0, 1, 2... for the transponder ids met, in the order they are first met: what a
// walk through the crossing log keeps per transponder lives in plain arrays indexed by slot, and
// each entry of the log costs one probe of a small open table (a field of a few hundred racers
// fits the processor's nearest cache), never a node of a hash map.
class TransponderSlots
{
public:
    static constexpr std::uint32_t kNone = ~std::uint32_t(0);

    explicit TransponderSlots(std::size_t expected = 0) { Grow(expected * 2); }

    std::uint32_t Count() const { return m_count; }

    // The id's slot, kNone when it has none.
    std::uint32_t Find(std::int32_t txId) const
    {
        for (std::size_t at = Hash(txId);; at = (at + 1) & m_mask) {
            if (m_slots[at] == kNone || m_keys[at] == txId)
                return m_slots[at];
        }
    }
    // The id's slot, a new one (the next number) when it has none; added tells which.
    std::uint32_t Add(std::int32_t txId, bool &added)
    {
        std::size_t at = Hash(txId);
        while (m_slots[at] != kNone && m_keys[at] != txId)
            at = (at + 1) & m_mask;
        added = m_slots[at] == kNone;
        if (!added)
            return m_slots[at];
        m_keys[at] = txId;
        m_slots[at] = m_count++;
        const std::uint32_t slot = m_slots[at];
        // Kept at most half full, so that a probe ends within a step or two.
        if (m_count * 2 > m_keys.size())
            Grow(m_keys.size() * 2);
        return slot;
    }

private:
    std::size_t Hash(std::int32_t txId) const { return HashIn(txId, m_mask); }
    static std::size_t HashIn(std::int32_t txId, std::size_t mask)
    {
        return (static_cast<std::uint32_t>(txId) * 2654435761u >> 7) & mask;
    }

    void Grow(std::size_t wanted)
    {
        std::size_t capacity = 16;
        while (capacity < wanted)
            capacity *= 2;
        std::vector<std::int32_t> grownKeys(capacity);
        std::vector<std::uint32_t> grownSlots(capacity, kNone);
        const std::size_t mask = capacity - 1;
        for (std::size_t i = 0; i < m_keys.size(); ++i) {
            if (m_slots[i] == kNone)
                continue;
            std::size_t at = HashIn(m_keys[i], mask);
            while (grownSlots[at] != kNone)
                at = (at + 1) & mask;
            grownKeys[at] = m_keys[i];
            grownSlots[at] = m_slots[i];
        }
        m_keys.swap(grownKeys);
        m_slots.swap(grownSlots);
        m_mask = mask;
    }

    std::vector<std::int32_t> m_keys;
    std::vector<std::uint32_t> m_slots;
    std::size_t m_mask = 0;
    std::uint32_t m_count = 0;
};
