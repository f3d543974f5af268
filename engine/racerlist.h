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
    // Takes the racer at the position out and puts him back before the first other racer O,
    // walking from the head, for which goesBefore(racer, O) holds; at the tail when there is
    // none. The racer keeps his position.
    template<typename GoesBefore>
    void MoveBefore(POSITION position, GoesBefore goesBefore);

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
    void Move(std::size_t from, std::size_t to);

    // Each racer lives in a node of its own so that positions survive insertions; the vector
    // of nodes keeps index access and the walks of the standings cheap.
    std::vector<std::unique_ptr<RacerRecord>> m_nodes;
};

template<typename GoesBefore>
void RacerList::MoveBefore(POSITION position, GoesBefore goesBefore)
{
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t from = kNone, before = kNone;
    for (std::size_t i = 0; i < m_nodes.size() && (from == kNone || before == kNone); ++i) {
        if (m_nodes[i].get() == position.m_node)
            from = i;
        else if (before == kNone && goesBefore(*position.m_node, *m_nodes[i]))
            before = i;
    }
    if (from == kNone)
        return;
    if (before == kNone)
        Move(from, m_nodes.size() - 1);
    else
        Move(from, before < from ? before : before - 1);
}
