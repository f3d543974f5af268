#pragma once

#include "engine/racerrecord.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace racerlist_detail {
// A racer of a list with his index in it, kept as the list changes.
struct Node
{
    RacerRecord racer;
    std::size_t index = 0;
};
} // namespace racerlist_detail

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
    explicit RacerPosition(racerlist_detail::Node *node) : m_node(node) {}
    racerlist_detail::Node *m_node = nullptr;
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
    // The same move found from the racer's own place: up past the racers he goes before, or
    // else down past those he does not. It lands where MoveBefore does when, the racer left
    // out, those he goes before are all after those he does not (an ordered list).
    template<typename GoesBefore>
    void MoveBeforeFromOwnPlace(POSITION position, GoesBefore goesBefore);

    RacerRecord GetAt(POSITION position) const { return position.m_node->racer; }
    void SetAt(POSITION position, const RacerRecord &racer) { position.m_node->racer = racer; }
    // In-place access for edits of a few fields under the race-data mutex.
    RacerRecord &At(POSITION position) { return position.m_node->racer; }

    const RacerRecord &operator[](std::size_t index) const { return m_nodes[index]->racer; }
    RacerRecord &operator[](std::size_t index) { return m_nodes[index]->racer; }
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
        using Inner = std::vector<std::unique_ptr<racerlist_detail::Node>>::const_iterator;
        explicit ConstIterator(Inner inner) : m_inner(inner) {}
        const RacerRecord &operator*() const { return (*m_inner)->racer; }
        const RacerRecord *operator->() const { return &(*m_inner)->racer; }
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
    // The nodes from the index on learn their indices again.
    void Reindex(std::size_t first, std::size_t end);
    bool Holds(POSITION position) const
    {
        return position && position.m_node->index < m_nodes.size() &&
               m_nodes[position.m_node->index].get() == position.m_node;
    }

    // Each racer lives in a node of its own so that positions survive insertions; the vector
    // of nodes keeps index access and the walks of the standings cheap, and each node knows
    // its index.
    std::vector<std::unique_ptr<racerlist_detail::Node>> m_nodes;
};

template<typename GoesBefore>
void RacerList::MoveBefore(POSITION position, GoesBefore goesBefore)
{
    if (!Holds(position))
        return;
    const std::size_t from = position.m_node->index;
    const RacerRecord &racer = position.m_node->racer;
    for (std::size_t i = 0; i < m_nodes.size(); ++i) {
        if (i != from && goesBefore(racer, m_nodes[i]->racer)) {
            Move(from, i < from ? i : i - 1);
            return;
        }
    }
    Move(from, m_nodes.size() - 1);
}

template<typename GoesBefore>
void RacerList::MoveBeforeFromOwnPlace(POSITION position, GoesBefore goesBefore)
{
    if (!Holds(position))
        return;
    const std::size_t from = position.m_node->index;
    const RacerRecord &racer = position.m_node->racer;
    std::size_t to = from;
    while (to > 0 && goesBefore(racer, m_nodes[to - 1]->racer))
        --to;
    if (to == from) {
        while (to + 1 < m_nodes.size() && !goesBefore(racer, m_nodes[to + 1]->racer))
            ++to;
    }
    if (to != from)
        Move(from, to);
}
