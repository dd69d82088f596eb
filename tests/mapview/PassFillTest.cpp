// The pass window's fill walk: the walk that runs (two cells at a time where the processor allows) gives
// the cells and counts of the walk cell by cell, over rows of every length and cells of every kind.
#include "mapview/PassFill.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

constexpr int kWidth = 37;
constexpr int kHeight = 9;

TEST(PassFillTest, ACellGainsAPassAndAPassOfThePredecessorIsReplaced)
{
    // L0 L1 L2 L3 before; record 7 joined to record 5.
    std::vector<Cell> cells(kWidth * kHeight);
    cells[0].Layers = {0, 0, 0, 9}; // empty
    cells[1].Layers = {5, 4, 3, 9}; // covered last by the predecessor
    cells[2].Layers = {6, 5, 2, 9}; // covered last by another record
    cells[3].Layers = {5, 0, 0, 9}; // the predecessor's, without a pass
    const int32_t left[] = {0};
    const int32_t right[] = {4};
    PassFillCounts counts;
    AddPassToRows(cells.data(), kWidth, {left, right, 0}, 0, 1, 7, 5, counts);
    EXPECT_EQ(cells[0].Layers, (std::array<uint32_t, 4>{7, 0, 1, 9}));
    EXPECT_EQ(cells[1].Layers, (std::array<uint32_t, 4>{7, 4, 3, 9}));
    EXPECT_EQ(cells[2].Layers, (std::array<uint32_t, 4>{7, 6, 3, 9}));
    EXPECT_EQ(cells[3].Layers, (std::array<uint32_t, 4>{7, 0, 1, 9}));
    EXPECT_EQ(counts.Covered, 2); // the cells that had no pass
    EXPECT_EQ(counts.PassSum, 3); // one replaced, three gained
    EXPECT_EQ(cells[4], Cell{});  // nothing beyond the row's bounds
}

TEST(PassFillTest, TheWalkThatRunsGivesTheCellsAndCountsOfTheWalkCellByCell)
{
    std::mt19937 random(11);
    std::uniform_int_distribution<int> bound(-5, kWidth + 5);
    std::uniform_int_distribution<uint32_t> owner(0, 4);
    std::uniform_int_distribution<uint32_t> passes(0, 3);
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        std::vector<Cell> cells(kWidth * kHeight);
        for (Cell& c : cells) {
            // Few owners, so that many cells hold the predecessor; pass counts at 0 and near the top.
            const uint32_t p = passes(random);
            c.Layers = {owner(random), owner(random),
                        p == 3 ? 0xFFFFFFFEu + static_cast<uint32_t>(random() & 1) : p,
                        static_cast<uint32_t>(random())};
        }
        std::vector<Cell> expected = cells;
        const int top = static_cast<int>(random() % 3);
        std::vector<int32_t> left(kHeight);
        std::vector<int32_t> right(kHeight);
        for (int y = 0; y < kHeight; ++y) {
            left[static_cast<std::size_t>(y)] = bound(random);
            right[static_cast<std::size_t>(y)] = bound(random); // may lie left of the left bound
        }
        const CellRows rows{left.data(), right.data(), top};
        const int from = top + static_cast<int>(random() % 2);
        const int to = std::min(kHeight, from + static_cast<int>(random() % kHeight));
        const uint32_t prev = owner(random); // 0: not joined
        const uint32_t own = 9;
        PassFillCounts counts{3, 4};
        PassFillCounts expectedCounts{3, 4};
        AddPassToRows(cells.data(), kWidth, rows, from, to, own, prev, counts);
        AddPassToRowsCellByCell(expected.data(), kWidth, rows, from, to, own, prev, expectedCounts);
        ASSERT_EQ(cells, expected);
        ASSERT_EQ(counts.Covered, expectedCounts.Covered);
        ASSERT_EQ(counts.PassSum, expectedCounts.PassSum);
    }
    RecordProperty("vectorised", PassFillIsVectorised() ? "yes" : "no");
}

} // namespace
