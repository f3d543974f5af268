#include "grid/rowsizes.h"

#include <utility>

namespace {

std::size_t LowBit(std::size_t i)
{
    return i & (~i + 1);
}

} // namespace

long long RowSizes::Prefix(std::size_t end) const
{
    long long sum = 0;
    for (std::size_t i = end; i > 0; i -= LowBit(i))
        sum += m_tree[i];
    return sum;
}

void RowSizes::Rebuild()
{
    m_tree.assign(m_sizes.size() + 1, 0);
    for (std::size_t i = 1; i <= m_sizes.size(); ++i) {
        m_tree[i] += m_sizes[i - 1];
        const std::size_t parent = i + LowBit(i);
        if (parent <= m_sizes.size())
            m_tree[parent] += m_tree[i];
    }
}

void RowSizes::Set(std::size_t row, int size)
{
    const long long change = static_cast<long long>(size) - m_sizes[row];
    m_sizes[row] = size;
    for (std::size_t i = row + 1; i < m_tree.size(); i += LowBit(i))
        m_tree[i] += change;
}

void RowSizes::Resize(std::size_t count, int size)
{
    const std::size_t before = m_sizes.size();
    m_sizes.resize(count, size);
    if (count <= before) {
        m_tree.resize(count + 1);
        return;
    }
    // Each new entry of the tree sums its span, from the sums already there.
    m_tree.resize(count + 1, 0);
    for (std::size_t i = before + 1; i <= count; ++i) {
        long long span = m_sizes[i - 1];
        for (std::size_t j = i - 1; j > i - LowBit(i); j -= LowBit(j))
            span += m_tree[j];
        m_tree[i] = span;
    }
}

void RowSizes::Insert(std::size_t row, int size)
{
    m_sizes.insert(m_sizes.begin() + static_cast<std::ptrdiff_t>(row), size);
    Rebuild();
}

void RowSizes::Erase(std::size_t row)
{
    m_sizes.erase(m_sizes.begin() + static_cast<std::ptrdiff_t>(row));
    Rebuild();
}

void RowSizes::Swap(std::size_t a, std::size_t b)
{
    const int first = m_sizes[a];
    Set(a, m_sizes[b]);
    Set(b, first);
}

void RowSizes::Assign(std::vector<int> sizes)
{
    m_sizes = std::move(sizes);
    Rebuild();
}

std::size_t RowSizes::RowAfterHeight(std::size_t first, long long height) const
{
    // The most rows from the top whose sum stays below the target, by halving steps down the
    // tree; the row after them is the first to reach it.
    if (height <= 0)
        return first;
    const long long target = Prefix(first) + height;
    std::size_t step = 1;
    while (step * 2 <= m_sizes.size())
        step *= 2;
    std::size_t below = 0;
    long long sum = 0;
    for (; step > 0; step /= 2) {
        if (below + step <= m_sizes.size() && sum + m_tree[below + step] < target) {
            below += step;
            sum += m_tree[below];
        }
    }
    return below + 1;
}
