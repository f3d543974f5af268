#pragma once

#include <cstddef>
#include <memory>
#include <vector>

// The heights of a grid's rows with their running sums, so that where a row lies and which row
// lies at a scroll position are found without walking every row: a log of a million crossings
// is a million rows, and the grid asks on every scroll and every paint. Every change goes
// through the class, which keeps the sums. Heights are not negative.
//
// Nearly every row of a long grid has the same height, so the rows are held in blocks: a block
// whose rows are all of one height holds only that height, the others each of their rows; the
// sums are kept a block at a time (a Fenwick tree over the blocks: a change or a sum costs a
// step per power of two of the block count, and a walk through part of one block).
class RowSizes
{
public:
    RowSizes();
    ~RowSizes();
    // A copy holds the blocks as they are (a grid's printout takes one: a million rows of one
    // height are a few thousand blocks).
    RowSizes(const RowSizes &other);
    RowSizes &operator=(const RowSizes &other);
    RowSizes(RowSizes &&) noexcept;
    RowSizes &operator=(RowSizes &&) noexcept;

    std::size_t size() const { return m_count; }
    int operator[](std::size_t row) const;
    std::vector<int> Sizes() const;

    void Set(std::size_t row, int size);
    // Rows added at the end take the size given.
    void Resize(std::size_t count, int size = 0);
    void Insert(std::size_t row, int size);
    void Erase(std::size_t row);
    void Swap(std::size_t a, std::size_t b);
    void Assign(std::vector<int> sizes);

    // The sum of the heights of the rows first up to (not including) end.
    long long Sum(std::size_t first, std::size_t end) const { return Prefix(end) - Prefix(first); }
    long long Total() const { return Prefix(m_count); }
    // The first row r at or after `first` (r may be size()) whose rows from `first` up to it
    // (not including it) are at least `height` high; size() + 1 when all of them are not.
    std::size_t RowAfterHeight(std::size_t first, long long height) const;

private:
    static constexpr std::size_t kBlockRows = 256;

    // The rows of one block: all of the height `same` while `rows` is null, else each its own.
    struct Block
    {
        int same = 0;
        std::unique_ptr<int[]> rows;
    };

    // The rows of a block of one height, each of its own from now on.
    static void HoldEachRow(Block &block);
    long long Prefix(std::size_t end) const;
    // The sum of the first rows of the block.
    long long BlockPrefix(std::size_t block, std::size_t rows) const;
    std::size_t RowsIn(std::size_t block) const;
    void Rebuild();
    void Add(std::size_t block, long long change);

    std::size_t m_count = 0;
    std::vector<Block> m_blocks;
    std::vector<long long> m_tree; // m_tree[i] sums the blocks i - (i & -i) up to i - 1
};
