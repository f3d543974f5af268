#include "engine/racerlist.h"

#include <algorithm>

RacerList::RacerList(const RacerList &other)
{
    *this = other;
}

RacerList &RacerList::operator=(const RacerList &other)
{
    if (this == &other)
        return *this;
    m_nodes.clear();
    m_nodes.reserve(other.m_nodes.size());
    for (const auto &node : other.m_nodes)
        m_nodes.push_back(std::make_unique<racerlist_detail::Node>(*node));
    return *this;
}

POSITION RacerList::AddTail(const RacerRecord &racer)
{
    m_nodes.push_back(std::make_unique<racerlist_detail::Node>(racerlist_detail::Node{racer, m_nodes.size()}));
    return POSITION(m_nodes.back().get());
}

POSITION RacerList::InsertBefore(POSITION position, const RacerRecord &racer)
{
    const int index = IndexOf(position);
    if (index < 0)
        return AddTail(racer);
    const auto at = static_cast<std::size_t>(index);
    auto inserted = m_nodes.insert(m_nodes.begin() + index,
                                   std::make_unique<racerlist_detail::Node>(racerlist_detail::Node{racer, at}));
    Reindex(at + 1, m_nodes.size());
    return POSITION(inserted->get());
}

void RacerList::RemoveAt(POSITION position)
{
    const int index = IndexOf(position);
    if (index < 0)
        return;
    m_nodes.erase(m_nodes.begin() + index);
    Reindex(static_cast<std::size_t>(index), m_nodes.size());
}

void RacerList::Reindex(std::size_t first, std::size_t end)
{
    for (std::size_t i = first; i < end; ++i)
        m_nodes[i]->index = i;
}

void RacerList::Move(std::size_t from, std::size_t to)
{
    const auto first = m_nodes.begin();
    if (from < to) {
        std::rotate(first + static_cast<std::ptrdiff_t>(from), first + static_cast<std::ptrdiff_t>(from) + 1,
                    first + static_cast<std::ptrdiff_t>(to) + 1);
        Reindex(from, to + 1);
    } else if (to < from) {
        std::rotate(first + static_cast<std::ptrdiff_t>(to), first + static_cast<std::ptrdiff_t>(from),
                    first + static_cast<std::ptrdiff_t>(from) + 1);
        Reindex(to, from + 1);
    }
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
    if (!position)
        return 0;
    racer = position.m_node->racer;
    return 1;
}

POSITION RacerList::FindPosition(std::int32_t txId) const
{
    for (const auto &node : m_nodes)
        if (node->racer.m_txId == txId)
            return POSITION(node.get());
    return POSITION();
}
