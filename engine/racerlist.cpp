/*
 * Keeps racers in order in nodes of their own, so a move shifts pointers and leaves positions
 * valid. When a racer already in the list shifts, SetIndex records his new index and saves the one
 * he had at the last mark. Two lookups are derived from the nodes: the transponder map, whose
 * answers are checked against the racer, and the rank tree, made at the first placement by rank.
 * Edits leave stale ranks to be taken at the next placement; insertions before a racer, removals
 * and too many edits drop the tree until then.
 */
#include "engine/racerlist.h"

#include <algorithm>
#include <atomic>

namespace {

// A node that came into the list after its mark.
constexpr std::size_t kAfterMark = static_cast<std::size_t>(-1);

// Incremented before use, so the first mark is 1 and 0 is left to mean a list without a mark.
std::atomic<std::uint64_t> g_lastMark{0};

} // namespace

RacerList::RacerList(const RacerList &other)
{
    *this = other;
}

RacerList &RacerList::operator=(const RacerList &other)
{
    // Self-assignment would otherwise clear the nodes before they are copied.
    if (this == &other)
        return *this;
    m_nodes.clear();
    m_nodes.reserve(other.m_nodes.size());
    for (const auto &node : other.m_nodes)
        m_nodes.push_back(std::make_unique<racerlist_detail::Node>(*node));
    // The copy stands as the other stood at its mark.
    m_mark = other.m_mark;
    m_markCount = other.m_markCount;
    // The map holds node pointers, so it is built anew from the copies. Copied rankStale flags are
    // reset when CurrentRanks makes the tree.
    RememberAll();
    ForgetRanks();
    return *this;
}

void RacerList::RemoveAll()
{
    m_nodes.clear();
    m_byTx.clear();
    m_twins = false;
    m_mark = 0;
    m_markCount = 0;
    ForgetRanks();
}

void RacerList::NoteStaleRank(racerlist_detail::Node *node)
{
    // Past a quarter of the list the tree is made again at once, whole.
    if (m_staleRanks.size() * 4 >= m_nodes.size()) {
        // With 40 racers ten stale ranks are noted, and the eleventh drops the tree. Flags left
        // set do not matter meanwhile, as Touch looks at them only while there is a tree.
        ForgetRanks();
        return;
    }
    node->rankStale = true;
    m_staleRanks.push_back(node);
}

void RacerList::ForgetRanks()
{
    m_ranks.reset();
    m_staleRanks.clear();
}

RankTree &RacerList::CurrentRanks()
{
    // For 40 racers room for 60 is asked, which lets AddTail extend the tree in place.
    if (!m_ranks) {
        // Room to grow by half before it is made again.
        m_ranks = std::make_unique<RankTree>(std::max<std::size_t>(16, m_nodes.size() + m_nodes.size() / 2));
        for (std::size_t i = 0; i < m_nodes.size(); ++i) {
            m_nodes[i]->rankStale = false;
            m_ranks->SetLeaf(i, RankOf(m_nodes[i]->racer));
        }
        // An empty list is skipped because its size less one would wrap round.
        if (!m_nodes.empty())
            m_ranks->Repair(0, m_nodes.size() - 1);
        return *m_ranks;
    }
    for (racerlist_detail::Node *node : m_staleRanks) {
        // MoveBeforeFirstRankedBehind clears the flag of the racer it places and sets his rank
        // itself, though his entry is still listed here.
        if (!node->rankStale)
            continue;
        node->rankStale = false;
        m_ranks->Set(node->index, RankOf(node->racer));
    }
    m_staleRanks.clear();
    return *m_ranks;
}

void RacerList::MoveBeforeFirstRankedBehind(POSITION position)
{
    if (!Holds(position))
        return;
    racerlist_detail::Node &node = *position.m_node;
    // His own rank is set once his place is known, not before.
    node.rankStale = false;
    RankTree &ranks = CurrentRanks();
    const std::size_t from = node.index;
    const StandingRank rank = RankOf(node.racer);
    // Mostly he stays where he is: nobody before him ranks behind him, the racer after him does.
    const bool last = from + 1 == m_nodes.size();
    if ((last || RanksBehind(RankOf(m_nodes[from + 1]->racer), rank)) && ranks.NoneBehindBefore(rank, from)) {
        ranks.Set(from, rank);
        return;
    }
    // He is no other racer: his own index ranks behind nobody while the others are searched.
    ranks.Set(from, RankTree::kFirst);
    const std::size_t behind = ranks.FirstBehind(rank);
    // Taking him out moves those after him up by one. From index 5, a racer behind at 2 puts him
    // at 2, while one behind at 8 puts him at 7.
    if (behind == RankTree::kNone)
        Move(from, m_nodes.size() - 1);
    else
        Move(from, behind < from ? behind : behind - 1);
    ranks.Set(node.index, rank);
}

std::unique_ptr<racerlist_detail::Node> RacerList::MakeNode(const RacerRecord &racer, std::size_t index)
{
    // Carrying the current mark from the start keeps SetIndex from overwriting kAfterMark until
    // the order is marked again.
    return std::make_unique<racerlist_detail::Node>(racerlist_detail::Node{racer, index, kAfterMark, m_mark});
}

void RacerList::Remember(racerlist_detail::Node *node) const
{
    auto [entry, added] = m_byTx.try_emplace(node->racer.m_txId, node);
    if (added || entry->second == node)
        return;
    const racerlist_detail::Node *known = entry->second;
    // The remembered racer still has this transponder, so there are two of them. Otherwise his was
    // changed in place and the entry passes to the new node.
    if (known->racer.m_txId == node->racer.m_txId)
        m_twins = true;
    else
        entry->second = node;
}

void RacerList::RememberAll()
{
    m_byTx.clear();
    m_twins = false;
    for (const auto &node : m_nodes)
        Remember(node.get());
}

POSITION RacerList::AddTail(const RacerRecord &racer)
{
    m_nodes.push_back(MakeNode(racer, m_nodes.size()));
    Remember(m_nodes.back().get());
    // A new tail shifts nobody, so one leaf is enough while the tree has room.
    if (m_ranks && m_nodes.size() <= m_ranks->Capacity())
        m_ranks->Set(m_nodes.size() - 1, RankOf(racer));
    else
        ForgetRanks();
    return POSITION(m_nodes.back().get());
}

POSITION RacerList::InsertBefore(POSITION position, const RacerRecord &racer)
{
    const int index = IndexOf(position);
    // A position held by another list appends as well, not only a null one.
    if (index < 0)
        return AddTail(racer);
    const auto at = static_cast<std::size_t>(index);
    auto inserted = m_nodes.insert(m_nodes.begin() + index, MakeNode(racer, at));
    Reindex(at + 1, m_nodes.size());
    Remember(inserted->get());
    // Every racer after him stands one further on: the tree is made again when next asked.
    ForgetRanks();
    return POSITION(inserted->get());
}

void RacerList::RemoveAt(POSITION position)
{
    const int index = IndexOf(position);
    if (index < 0)
        return;
    // Whatever transponder the racer had when each answer was kept.
    std::erase_if(m_byTx, [&](const auto &entry) { return entry.second == position.m_node; });
    // Must come before the node is freed, since m_staleRanks may point to it.
    ForgetRanks();
    m_nodes.erase(m_nodes.begin() + index);
    Reindex(static_cast<std::size_t>(index), m_nodes.size());
}

void RacerList::SetAt(POSITION position, const RacerRecord &racer)
{
    // The position is not checked here and must not be null.
    Touch(position.m_node);
    // Compared before the record is overwritten; afterwards the two would be equal.
    const bool newTx = position.m_node->racer.m_txId != racer.m_txId;
    position.m_node->racer = racer;
    if (newTx)
        Remember(position.m_node);
}

void RacerList::SetIndex(racerlist_detail::Node &node, std::size_t index)
{
    if (node.index == index)
        return;
    // Only the first change after a mark saves the index: a racer marked at 4 who moves to 2 and
    // then 3 keeps 4.
    if (node.mark != m_mark) {
        node.markedIndex = node.index;
        node.mark = m_mark;
    }
    node.index = index;
}

void RacerList::Reindex(std::size_t first, std::size_t end)
{
    for (std::size_t i = first; i < end; ++i)
        SetIndex(*m_nodes[i], i);
}

void RacerList::Move(std::size_t from, std::size_t to)
{
    const auto first = m_nodes.begin();
    // Moving 1 to 3 turns A B C D into A C D B; only the indices from 1 to 3 change.
    if (from < to) {
        std::rotate(first + static_cast<std::ptrdiff_t>(from), first + static_cast<std::ptrdiff_t>(from) + 1,
                    first + static_cast<std::ptrdiff_t>(to) + 1);
        Reindex(from, to + 1);
    } else if (to < from) {
        std::rotate(first + static_cast<std::ptrdiff_t>(to), first + static_cast<std::ptrdiff_t>(from),
                    first + static_cast<std::ptrdiff_t>(from) + 1);
        Reindex(to, from + 1);
    }
    // The racers between take their new indices in the tree too.
    if (m_ranks && from != to) {
        const std::size_t low = std::min(from, to);
        const std::size_t high = std::max(from, to);
        for (std::size_t i = low; i <= high; ++i)
            m_ranks->SetLeaf(i, RankOf(m_nodes[i]->racer));
        m_ranks->Repair(low, high);
    }
}

void RacerList::MoveTo(POSITION position, std::size_t index)
{
    if (Holds(position) && index < m_nodes.size())
        Move(position.m_node->index, index);
}

POSITION RacerList::FindIndex(std::size_t index) const
{
    return index < m_nodes.size() ? POSITION(m_nodes[index].get()) : POSITION();
}

int RacerList::IndexOf(POSITION position) const
{
    return Holds(position) ? static_cast<int>(position.m_node->index) : -1;
}

int RacerList::FindRacer(RacerRecord &racer, std::int32_t txId) const
{
    const POSITION position = FindPosition(txId);
    // The caller's record is left untouched when nobody is found.
    if (!position)
        return 0;
    racer = position.m_node->racer;
    return 1;
}

POSITION RacerList::FindPosition(std::int32_t txId) const
{
    // The map may name a later twin, so with twins the walk from the head decides. This const
    // search can write the map, so searches on several threads need a common lock.
    if (!m_twins) {
        const auto known = m_byTx.find(txId);
        if (known != m_byTx.end() && known->second->racer.m_txId == txId)
            return POSITION(known->second);
    }
    // Not known, or no longer where it was known: a transponder changed in place.
    for (const auto &node : m_nodes) {
        if (node->racer.m_txId == txId) {
            if (!m_twins)
                m_byTx[txId] = node.get();
            return POSITION(node.get());
        }
    }
    return POSITION();
}

std::uint64_t RacerList::MarkOrder()
{
    // No node is visited: those with an older mark count as unmoved until SetIndex changes them.
    m_mark = ++g_lastMark;
    m_markCount = m_nodes.size();
    return m_mark;
}

std::optional<std::size_t> RacerList::IndexAtMark(POSITION position, std::uint64_t mark) const
{
    // An unmarked list has mark 0 too, so 0 is refused before the comparison.
    if (mark == 0 || mark != m_mark || !Holds(position))
        return std::nullopt;
    const racerlist_detail::Node &node = *position.m_node;
    // His index has not changed since the mark, so the present one is the answer.
    if (node.mark != m_mark)
        return node.index;
    // With 12 racers at the mark, a newcomer gets 12, one past the last index of that time.
    return node.markedIndex == kAfterMark ? m_markCount : node.markedIndex;
}
