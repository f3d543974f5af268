#pragma once

#include "engine/racerrecord.h"
#include "engine/ranktree.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace racerlist_detail {
// A racer of a list with his index in it, kept as the list changes, and the index he had when
// the list's order was last marked (taken when the index first changes after the mark).
struct Node
{
    RacerRecord racer;
    std::size_t index = 0;
    std::size_t markedIndex = 0;
    std::uint64_t mark = 0; // the mark markedIndex belongs to
    bool rankStale = false; // the list's rank tree has yet to take his rank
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
//
// A racer is found by his transponder without a walk through the list: the list remembers
// where each transponder stands, and an answer is checked against the racer it names (a
// record's transponder changed in place is found again by a walk).
//
// Once a racer has been placed by his rank (MoveBeforeFirstRankedBehind), the list keeps the
// ranks of its racers in a tree by index: every record handed out to be changed (At, [], SetAt,
// a walk of the list that can change it) has its rank taken again at the next placement. A
// reference kept across a placement and written after it is not seen.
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
    void RemoveAll();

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
    // Moves the racer at the position to the index (counted with him in the list).
    void MoveTo(POSITION position, std::size_t index);
    // MoveBefore with goesBefore(racer, O) = RanksBehind(O, racer): the racer is put back
    // before the first other racer, from the head, who ranks behind him, whatever the order of
    // the others. That racer is found in steps that grow only with the log of the list's
    // length; the move itself passes the racers between the two places.
    void MoveBeforeFirstRankedBehind(POSITION position);

    RacerRecord GetAt(POSITION position) const { return position.m_node->racer; }
    void SetAt(POSITION position, const RacerRecord &racer);
    // In-place access for edits of a few fields under the race-data mutex.
    RacerRecord &At(POSITION position)
    {
        Touch(position.m_node);
        return position.m_node->racer;
    }
    const RacerRecord &At(POSITION position) const { return position.m_node->racer; }

    const RacerRecord &operator[](std::size_t index) const { return m_nodes[index]->racer; }
    RacerRecord &operator[](std::size_t index)
    {
        Touch(m_nodes[index].get());
        return m_nodes[index]->racer;
    }
    // Each racer from the index on, handed to change, which changes nothing a rank reads (laps
    // and last counted crossing), only marks: the ranks are kept.
    template<typename Change>
    void ChangeMarks(Change change, std::size_t from = 0)
    {
        // Taken once: a change of a byte could be a change of the vector for all the compiler
        // knows.
        const std::unique_ptr<racerlist_detail::Node> *const nodes = m_nodes.data();
        for (std::size_t i = from, count = m_nodes.size(); i < count; ++i)
            change(nodes[i]->racer);
    }
    // Null when the index is out of range.
    POSITION FindIndex(std::size_t index) const;
    // -1 when the position is not in this list.
    int IndexOf(POSITION position) const;

    // The first racer with the transponder id, copied out: 1, or 0 when there is none.
    int FindRacer(RacerRecord &racer, std::int32_t txId) const;
    POSITION FindPosition(std::int32_t txId) const;

    // The order as it stands now, for a later question of where a racer stood then (one mark
    // at a time: a new mark replaces the last). The mark's number, which the question names;
    // no two marks of the process have the same.
    std::uint64_t MarkOrder();
    // The index the racer at the position had at the mark, the count of racers at the mark
    // when he came into the list after it; none when the list has been marked again, emptied
    // or assigned since.
    std::optional<std::size_t> IndexAtMark(POSITION position, std::uint64_t mark) const;

    template<typename Record, typename Inner>
    class Iterator
    {
    public:
        explicit Iterator(Inner inner) : m_inner(inner) {}
        Record &operator*() const { return (*m_inner)->racer; }
        Record *operator->() const { return &(*m_inner)->racer; }
        Iterator &operator++()
        {
            ++m_inner;
            return *this;
        }
        bool operator==(const Iterator &) const = default;

    private:
        Inner m_inner;
    };
    using Nodes = std::vector<std::unique_ptr<racerlist_detail::Node>>;
    using ConstIterator = Iterator<const RacerRecord, Nodes::const_iterator>;
    using MutableIterator = Iterator<RacerRecord, Nodes::iterator>;
    ConstIterator begin() const { return ConstIterator(m_nodes.begin()); }
    ConstIterator end() const { return ConstIterator(m_nodes.end()); }
    // A walk that can change every racer: every rank is taken again at the next placement.
    MutableIterator begin()
    {
        ForgetRanks();
        return MutableIterator(m_nodes.begin());
    }
    MutableIterator end() { return MutableIterator(m_nodes.end()); }

private:
    void Move(std::size_t from, std::size_t to);
    // The nodes from the index on learn their indices again.
    void Reindex(std::size_t first, std::size_t end);
    bool Holds(POSITION position) const
    {
        return position && position.m_node->index < m_nodes.size() &&
               m_nodes[position.m_node->index].get() == position.m_node;
    }
    // The node's new index, keeping the one it had at the mark.
    void SetIndex(racerlist_detail::Node &node, std::size_t index);
    std::unique_ptr<racerlist_detail::Node> MakeNode(const RacerRecord &racer, std::size_t index);
    // Where the node's transponder stands from now on; two racers of one transponder make every
    // search walk the list, so that the first of them is found.
    void Remember(racerlist_detail::Node *node) const;
    void RememberAll();
    // The racer of the node may change: his rank is taken again before the next placement.
    void Touch(racerlist_detail::Node *node)
    {
        if (m_ranks && !node->rankStale)
            NoteStaleRank(node);
    }
    void NoteStaleRank(racerlist_detail::Node *node);
    void ForgetRanks();
    // The rank tree as the list stands: made when there is none, else the stale ranks taken.
    RankTree &CurrentRanks();

    // Each racer lives in a node of its own so that positions survive insertions; the vector
    // of nodes keeps index access and the walks of the standings cheap, and each node knows
    // its index.
    Nodes m_nodes;
    mutable std::unordered_map<std::int32_t, racerlist_detail::Node *> m_byTx;
    mutable bool m_twins = false;
    std::uint64_t m_mark = 0;
    std::size_t m_markCount = 0;
    // The ranks by index, none until the first placement by rank, and the racers handed out to
    // be changed since they were last taken.
    std::unique_ptr<RankTree> m_ranks;
    std::vector<racerlist_detail::Node *> m_staleRanks;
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
