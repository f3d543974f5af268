/*
 * Keeps row heights in blocks of 256 and a tree of block sums, so that positions and rows can be
 * looked up in few steps. A block stays a single number until one of its rows differs, when
 * HoldEachRow gives it an array. Set and growth through Resize adjust the tree in place, while
 * shrinking, Insert, Erase and Assign build it again. Prefix and RowAfterHeight read the tree and
 * then part of one block, so the tree must match the blocks whenever a public method returns.
 */
#include "grid/rowsizes.h"

#include <algorithm>
#include <utility>

namespace {

// The lowest set bit, which is the number of blocks a tree entry spans: entry 12 spans 4. It is 0
// for 0, so the loops that step by it start at 1 or above.
std::size_t LowBit(std::size_t i)
{
    return i & (~i + 1);
}

} // namespace

RowSizes::RowSizes() = default;
RowSizes::~RowSizes() = default;
// The row arrays have a single owner, so each is copied into a new one; blocks of one height need
// no array.
RowSizes::RowSizes(const RowSizes &other) : m_count(other.m_count), m_tree(other.m_tree)
{
    m_blocks.reserve(other.m_blocks.size());
    for (const Block &block : other.m_blocks) {
        Block &copy = m_blocks.emplace_back();
        copy.same = block.same;
        if (block.rows) {
            copy.rows = std::make_unique<int[]>(kBlockRows);
            std::copy_n(block.rows.get(), kBlockRows, copy.rows.get());
        }
    }
}

RowSizes &RowSizes::operator=(const RowSizes &other)
{
    // The copy is complete before it is moved in, so a failed allocation leaves this object as it
    // was.
    if (this != &other)
        *this = RowSizes(other);
    return *this;
}

RowSizes::RowSizes(RowSizes &&) noexcept = default;
RowSizes &RowSizes::operator=(RowSizes &&) noexcept = default;

// There is no range check: row must be below size().
int RowSizes::operator[](std::size_t row) const
{
    const Block &block = m_blocks[row / kBlockRows];
    return block.rows ? block.rows[row % kBlockRows] : block.same;
}

std::vector<int> RowSizes::Sizes() const
{
    std::vector<int> sizes;
    sizes.reserve(m_count);
    for (std::size_t row = 0; row < m_count; ++row)
        sizes.push_back((*this)[row]);
    return sizes;
}

void RowSizes::HoldEachRow(Block &block)
{
    if (block.rows)
        return;
    block.rows = std::make_unique<int[]>(kBlockRows);
    std::fill_n(block.rows.get(), kBlockRows, block.same);
}

// Only the last block can be partly filled: of 600 rows, block 2 holds 600 - 512 = 88. The block
// must exist, or the unsigned subtraction wraps.
std::size_t RowSizes::RowsIn(std::size_t block) const
{
    return std::min(kBlockRows, m_count - block * kBlockRows);
}

long long RowSizes::BlockPrefix(std::size_t block, std::size_t rows) const
{
    const Block &held = m_blocks[block];
    if (!held.rows)
        return static_cast<long long>(held.same) * static_cast<long long>(rows);
    long long sum = 0;
    for (std::size_t i = 0; i < rows; ++i)
        sum += held.rows[i];
    return sum;
}

// For end 600 the tree gives the two whole blocks through entry 2, and 88 rows of block 2 are
// added. When end is a multiple of 256 no block is read, since whole may then be one past the
// last.
long long RowSizes::Prefix(std::size_t end) const
{
    const std::size_t whole = end / kBlockRows;
    long long sum = 0;
    for (std::size_t i = whole; i > 0; i -= LowBit(i))
        sum += m_tree[i];
    if (const std::size_t rest = end % kBlockRows; rest > 0)
        sum += BlockPrefix(whole, rest);
    return sum;
}

void RowSizes::Rebuild()
{
    m_tree.assign(m_blocks.size() + 1, 0);
    for (std::size_t i = 1; i <= m_blocks.size(); ++i) {
        // By the time an entry is reached, the lower entries inside its span have added their sums
        // to it, so one pass over the blocks is enough.
        m_tree[i] += BlockPrefix(i - 1, RowsIn(i - 1));
        const std::size_t parent = i + LowBit(i);
        if (parent <= m_blocks.size())
            m_tree[parent] += m_tree[i];
    }
}

void RowSizes::Add(std::size_t block, long long change)
{
    // Visits the entries whose span includes the block. With 8 blocks, a change in block 2 goes to
    // entries 3, 4 and 8.
    for (std::size_t i = block + 1; i < m_tree.size(); i += LowBit(i))
        m_tree[i] += change;
}

void RowSizes::Set(std::size_t row, int size)
{
    Block &block = m_blocks[row / kBlockRows];
    const std::size_t at = row % kBlockRows;
    const int before = block.rows ? block.rows[at] : block.same;
    // Besides saving work, this keeps a block of one height from being expanded by a write that
    // changes nothing.
    if (before == size)
        return;
    HoldEachRow(block);
    block.rows[at] = size;
    Add(row / kBlockRows, static_cast<long long>(size) - before);
}

void RowSizes::Resize(std::size_t count, int size)
{
    if (count == m_count)
        return;
    if (count < m_count) {
        m_count = count;
        m_blocks.resize((count + kBlockRows - 1) / kBlockRows);
        m_blocks.shrink_to_fit();
        // The last block may have lost rows, so its sum is taken again. Old heights can remain in
        // its array past the count; later growth overwrites them.
        Rebuild();
        return;
    }
    // The last block filled up with the new rows, then blocks of the size given, each new entry
    // of the tree summing its span from the sums already there.
    const std::size_t before = m_count;
    const std::size_t blocksBefore = m_blocks.size();
    if (const std::size_t held = before % kBlockRows; held != 0) {
        Block &last = m_blocks.back();
        // Growing from 600 to 1000 rows, 88 are held and min(256, 488) - 88 = 168 fit in the last
        // block; at height 20 its sum rises by 3360.
        const std::size_t added = std::min(kBlockRows, held + (count - before)) - held;
        if (last.rows || last.same != size) {
            HoldEachRow(last);
            std::fill(last.rows.get() + held, last.rows.get() + kBlockRows, size);
        }
        Add(blocksBefore - 1, static_cast<long long>(size) * static_cast<long long>(added));
    }
    // RowsIn depends on the count, so it must be set before the new blocks are summed below.
    m_count = count;
    m_blocks.resize((count + kBlockRows - 1) / kBlockRows);
    m_tree.resize(m_blocks.size() + 1, 0);
    for (std::size_t i = blocksBefore + 1; i <= m_blocks.size(); ++i) {
        m_blocks[i - 1].same = size;
        long long span = BlockPrefix(i - 1, RowsIn(i - 1));
        // Entry 12 spans four blocks: its own, plus entries 11 and 10; the walk stops at 8.
        for (std::size_t j = i - 1; j > i - LowBit(i); j -= LowBit(j))
            span += m_tree[j];
        m_tree[i] = span;
    }
}

void RowSizes::Insert(std::size_t row, int size)
{
    // Goes through a full list of heights, so the cost grows with the number of rows; row may
    // equal size() to append.
    std::vector<int> sizes = Sizes();
    sizes.insert(sizes.begin() + static_cast<std::ptrdiff_t>(row), size);
    Assign(std::move(sizes));
}

void RowSizes::Erase(std::size_t row)
{
    std::vector<int> sizes = Sizes();
    sizes.erase(sizes.begin() + static_cast<std::ptrdiff_t>(row));
    Assign(std::move(sizes));
}

void RowSizes::Swap(std::size_t a, std::size_t b)
{
    const int first = (*this)[a];
    Set(a, (*this)[b]);
    Set(b, first);
}

void RowSizes::Assign(std::vector<int> sizes)
{
    m_count = sizes.size();
    m_blocks.clear();
    m_blocks.resize((m_count + kBlockRows - 1) / kBlockRows);
    m_blocks.shrink_to_fit();
    for (std::size_t block = 0; block < m_blocks.size(); ++block) {
        const auto first = sizes.begin() + static_cast<std::ptrdiff_t>(block * kBlockRows);
        const auto end = first + static_cast<std::ptrdiff_t>(RowsIn(block));
        Block &held = m_blocks[block];
        // The block count is rounded up from the row count, so each block has at least one row to
        // read. Uniform blocks become a single number again here, which Set never does.
        held.same = *first;
        if (std::any_of(first, end, [&held](int size) { return size != held.same; })) {
            held.rows = std::make_unique<int[]>(kBlockRows);
            std::copy(first, end, held.rows.get());
        }
    }
    Rebuild();
}

std::size_t RowSizes::RowAfterHeight(std::size_t first, long long height) const
{
    // The most whole blocks from the top whose sum stays below the target, by halving steps
    // down the tree, then the rows of the next block one by one; the row after the most rows
    // whose sum stays below the target is the first to reach it.
    if (height <= 0)
        return first;
    // Measured from the top, since the tree only sums from there. With 600 rows of height 20 and a
    // target of 6000, entry 2 (10240) is too much and entry 1 (5120) is taken; 43 more rows give
    // 5980, and the result is 300.
    const long long target = Prefix(first) + height;
    std::size_t step = 1;
    while (step * 2 <= m_blocks.size())
        step *= 2;
    std::size_t blocks = 0;
    long long sum = 0;
    for (; step > 0; step /= 2) {
        if (blocks + step <= m_blocks.size() && sum + m_tree[blocks + step] < target) {
            blocks += step;
            sum += m_tree[blocks];
        }
    }
    // A partly filled last block makes the product exceed the row count, hence the limit.
    std::size_t below = std::min(blocks * kBlockRows, m_count);
    while (below < m_count && sum + (*this)[below] < target)
        sum += (*this)[below++];
    return below + 1;
}
