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
        m_nodes.push_back(std::make_unique<RacerRecord>(*node));
    return *this;
}

POSITION RacerList::AddTail(const RacerRecord &racer)
{
    m_nodes.push_back(std::make_unique<RacerRecord>(racer));
    return POSITION(m_nodes.back().get());
}

POSITION RacerList::InsertBefore(POSITION position, const RacerRecord &racer)
{
    const int index = IndexOf(position);
    if (index < 0)
        return AddTail(racer);
    auto inserted = m_nodes.insert(m_nodes.begin() + index, std::make_unique<RacerRecord>(racer));
    return POSITION(inserted->get());
}

void RacerList::RemoveAt(POSITION position)
{
    const int index = IndexOf(position);
    if (index >= 0)
        m_nodes.erase(m_nodes.begin() + index);
}

void RacerList::Move(std::size_t from, std::size_t to)
{
    const auto first = m_nodes.begin();
    if (from < to)
        std::rotate(first + static_cast<std::ptrdiff_t>(from), first + static_cast<std::ptrdiff_t>(from) + 1,
                    first + static_cast<std::ptrdiff_t>(to) + 1);
    else if (to < from)
        std::rotate(first + static_cast<std::ptrdiff_t>(to), first + static_cast<std::ptrdiff_t>(from),
                    first + static_cast<std::ptrdiff_t>(from) + 1);
}

POSITION RacerList::FindIndex(std::size_t index) const
{
    return index < m_nodes.size() ? POSITION(m_nodes[index].get()) : POSITION();
}

int RacerList::IndexOf(POSITION position) const
{
    if (!position)
        return -1;
    const auto found =
        std::find_if(m_nodes.begin(), m_nodes.end(),
                     [&](const std::unique_ptr<RacerRecord> &node) { return node.get() == position.m_node; });
    return found == m_nodes.end() ? -1 : static_cast<int>(found - m_nodes.begin());
}

int RacerList::FindRacer(RacerRecord &racer, std::int32_t txId) const
{
    const POSITION position = FindPosition(txId);
    if (!position)
        return 0;
    racer = *position.m_node;
    return 1;
}

POSITION RacerList::FindPosition(std::int32_t txId) const
{
    for (const auto &node : m_nodes)
        if (node->m_txId == txId)
            return POSITION(node.get());
    return POSITION();
}
