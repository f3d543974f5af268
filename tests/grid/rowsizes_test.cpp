// The row heights with their sums against the walk through a plain vector they replace: after
// random changes of every kind (a copy among them), every sum and every lookup of the row at a
// height; in short grids of any heights, and in long ones whose rows nearly all have one height,
// as a log's, so that blocks of one height, blocks of their own heights and the changes between
// them are met.

#include "grid/rowsizes.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <vector>

namespace {

long long WalkedSum(const std::vector<int> &sizes, std::size_t first, std::size_t end)
{
    long long sum = 0;
    for (std::size_t i = first; i < end; ++i)
        sum += sizes[i];
    return sum;
}

// As the grid walked to the row at a scroll position.
std::size_t WalkedRowAfter(const std::vector<int> &sizes, std::size_t first, long long height)
{
    long long sum = 0;
    std::size_t row = first;
    while (sum < height) {
        if (row == sizes.size())
            return sizes.size() + 1;
        sum += sizes[row++];
    }
    return row;
}

struct Grids
{
    const char *what;
    int mostRows;
    int oneInOtherSize; // of the changes, one in so many takes another size than the common one
};

void PrintTo(const Grids &grids, std::ostream *out)
{
    *out << grids.what;
}

class RowSizesTest : public ::testing::TestWithParam<Grids>
{
};

TEST_P(RowSizesTest, SumsAndLookupsAreThoseOfTheWalk)
{
    const Grids grids = GetParam();
    std::mt19937 random(3);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    RowSizes sizes;
    std::vector<int> plain;
    for (int step = 0; step < 3000; ++step) {
        const bool other = pick(1, grids.oneInOtherSize) == 1;
        const int size = !other ? 20 : pick(0, 4) == 0 ? 0 : pick(1, 30);
        switch (pick(0, 6)) {
        case 0: {
            const auto count = static_cast<std::size_t>(pick(0, grids.mostRows));
            sizes.Resize(count, size);
            plain.resize(count, size);
            break;
        }
        case 1:
            if (!plain.empty()) {
                const auto row = static_cast<std::size_t>(pick(0, static_cast<int>(plain.size()) - 1));
                sizes.Erase(row);
                plain.erase(plain.begin() + static_cast<std::ptrdiff_t>(row));
            }
            break;
        case 2: {
            const auto row = static_cast<std::size_t>(pick(0, static_cast<int>(plain.size())));
            sizes.Insert(row, size);
            plain.insert(plain.begin() + static_cast<std::ptrdiff_t>(row), size);
            break;
        }
        case 3:
            if (plain.size() > 1) {
                const auto a = static_cast<std::size_t>(pick(0, static_cast<int>(plain.size()) - 1));
                const auto b = static_cast<std::size_t>(pick(0, static_cast<int>(plain.size()) - 1));
                sizes.Swap(a, b);
                std::swap(plain[a], plain[b]);
            }
            break;
        case 4: {
            // A copy goes on as the rows it was taken from, with blocks of its own.
            const RowSizes copy(sizes);
            sizes = copy;
            break;
        }
        default:
            if (!plain.empty()) {
                const auto row = static_cast<std::size_t>(pick(0, static_cast<int>(plain.size()) - 1));
                sizes.Set(row, size);
                plain[row] = size;
            }
            break;
        }
        ASSERT_EQ(sizes.Sizes(), plain);
        ASSERT_EQ(sizes.Total(), WalkedSum(plain, 0, plain.size()));
        for (int probe = 0; probe < 5; ++probe) {
            const auto first = static_cast<std::size_t>(pick(0, static_cast<int>(plain.size())));
            const auto end = static_cast<std::size_t>(pick(static_cast<int>(first), static_cast<int>(plain.size())));
            ASSERT_EQ(sizes.Sum(first, end), WalkedSum(plain, first, end));
            const long long height = pick(-5, static_cast<int>(WalkedSum(plain, first, plain.size())) + 20);
            ASSERT_EQ(sizes.RowAfterHeight(first, height), WalkedRowAfter(plain, first, height))
                << "from " << first << " for " << height << " in " << plain.size();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Grids, RowSizesTest,
                         ::testing::Values(Grids{"ShortOfAnyHeights", 400, 1},
                                           Grids{"LongOfOneHeight", 3000, 40}),
                         [](const ::testing::TestParamInfo<Grids> &info) { return info.param.what; });

} // namespace
