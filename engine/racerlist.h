#pragma once

#include "engine/racerrecord.h"

#include <cstddef>
#include <memory>
#include <vector>

// A place in a racer list. It is null when there is none and stays valid until its racer is
// removed from the list, whatever else is inserted or removed meanwhile.
class RacerPosition
{
public:
    RacerPosition() = default;
    explicit operator bool() const { return m_node != nullptr; }
    bool operator==(const RacerPosition &) const = default;

private:
    friend class RacerList;
    explicit RacerPosition(RacerRecord *node) : m_node(node) {}
    RacerRecord *m_node = nullptr;
};

using POSITION = RacerPosition;

// An ordered list of racers (the standings, the official list, the display list), addressed by
// position or by index. Records are held by value: reading one copies it out, writing one
// copies it in.
class RacerList
{
public:
    RacerList() = default;
    RacerList(const RacerList &other);
    RacerList &operator=(const RacerList &other);
    RacerList(RacerList &&) = default;
    RacerList &operator=(RacerList &&) = default;

    std::size_t GetCount() const { return m_nodes.size(); }
    bool IsEmpty() const { return m_nodes.empty(); }
    void RemoveAll() { m_nodes.clear(); }

    POSITION AddTail(const RacerRecord &racer);
    // Inserts before the position; a null position appends.
    POSITION InsertBefore(POSITION position, const RacerRecord &racer);
    void RemoveAt(POSITION position);

    RacerRecord GetAt(POSITION position) const { return *position.m_node; }
    void SetAt(POSITION position, const RacerRecord &racer) { *position.m_node = racer; }
    // In-place access for edits of a few fields under the race-data mutex.
    RacerRecord &At(POSITION position) { return *position.m_node; }

    const RacerRecord &operator[](std::size_t index) const { return *m_nodes[index]; }
    RacerRecord &operator[](std::size_t index) { return *m_nodes[index]; }
    // Null when the index is out of range.
    POSITION FindIndex(std::size_t index) const;
    // -1 when the position is not in this list.
    int IndexOf(POSITION position) const;

    // The first racer with the transponder id, copied out: 1, or 0 when there is none.
    int FindRacer(RacerRecord &racer, std::int32_t txId) const;
    POSITION FindPosition(std::int32_t txId) const;

    class ConstIterator
    {
    public:
        using Inner = std::vector<std::unique_ptr<RacerRecord>>::const_iterator;
        explicit ConstIterator(Inner inner) : m_inner(inner) {}
        const RacerRecord &operator*() const { return **m_inner; }
        const RacerRecord *operator->() const { return m_inner->get(); }
        ConstIterator &operator++()
        {
            ++m_inner;
            return *this;
        }
        bool operator==(const ConstIterator &) const = default;

    private:
        Inner m_inner;
    };
    ConstIterator begin() const { return ConstIterator(m_nodes.begin()); }
    ConstIterator end() const { return ConstIterator(m_nodes.end()); }

private:
    // Each racer lives in a node of its own so that positions survive insertions; the vector
    // of nodes keeps index access and the walks of the standings cheap.
    std::vector<std::unique_ptr<RacerRecord>> m_nodes;
};
