#pragma once

#include <cstddef>
#include <vector>

// The heights of a grid's rows with their running sums, so that where a row lies and which row
// lies at a scroll position are found without walking every row: a log of 200 000 crossings is
// 200 000 rows, and the grid asks on every scroll and every paint. The heights are read as a
// vector's; every change goes through the class, which keeps the sums (a Fenwick tree: a
// change or a sum costs a step per power of two of the row count). Heights are not negative.
class RowSizes
{
public:
    std::size_t size() const { return m_sizes.size(); }
    int operator[](std::size_t row) const { return m_sizes[row]; }
    const std::vector<int> &Sizes() const { return m_sizes; }

    void Set(std::size_t row, int size);
    // Rows added at the end take the size given.
    void Resize(std::size_t count, int size = 0);
    void Insert(std::size_t row, int size);
    void Erase(std::size_t row);
    void Swap(std::size_t a, std::size_t b);
    void Assign(std::vector<int> sizes);

    // The sum of the heights of the rows first up to (not including) end.
    long long Sum(std::size_t first, std::size_t end) const { return Prefix(end) - Prefix(first); }
    long long Total() const { return Prefix(m_sizes.size()); }
    // The first row r at or after `first` (r may be size()) whose rows from `first` up to it
    // (not including it) are at least `height` high; size() + 1 when all of them are not.
    std::size_t RowAfterHeight(std::size_t first, long long height) const;

private:
    long long Prefix(std::size_t end) const;
    void Rebuild();

    std::vector<int> m_sizes;
    std::vector<long long> m_tree; // m_tree[i] sums the sizes of rows i - (i & -i) up to i - 1
};
